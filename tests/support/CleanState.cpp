/*
 * Puts process-wide state back by calling the reset or setter of the modules concerned, with an
 * empty, zero or null value for an override. It runs before and after a test, so it must also work
 * when nothing was changed.
 */
#include "support/CleanState.h"

#include <chrono>

#include "api/ApiState.h"
#include "api/Http.h"
#include "api/TrustedRoots.h"
#include "platform/AtomicFile.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/SecretProtection.h"
#include "strings/StringsUnit.h"

namespace testsupport {

void CleanState::Reset() {
    plenko::ResetPlenkoAPIForTesting();
    plenko::SetHttpCaFileForTesting("");
    plenko::SetTrustedCaFile("");
    plenko::SetHttpTransferLimitForTesting(std::chrono::milliseconds(0));
    StringsUnit::ResetTexts();
    platform::SetClockForTesting(nullptr);
    platform::SetMonotonicClockForTesting(nullptr);
    platform::SetOpenUrlHook(nullptr);
    platform::SetSecretKeyFileForTesting("");
    platform::SetSecretKeyring(nullptr);
    platform::SetWriteFaultForTesting(nullptr);
}

}  // namespace testsupport
