// A catalogue's bytes read as a .po file and as a .mo file; what the reader takes is applied to
// the named texts, each of which must then format with its own arguments.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "strings/Catalogue.h"
#include "strings/StringsUnit.h"

namespace {

std::string file;

void UseTexts() {
    using StringsUnit::TextId;
    for (int i = 0; i < StringsUnit::kTextCount; ++i) StringsUnit::Text(static_cast<TextId>(i));
    StringsUnit::Format(TextId::rspagerinfoformat, 41, 45, 45);
    StringsUnit::Format(TextId::rspopwindowtitle, "bugs", 3);
    StringsUnit::Format(TextId::rserrorsavesettings, "disk full");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/plenko-fuzz-catalogue-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    file = std::string(folder) + "/catalogue";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader takes files only; a file on every run keeps the fuzzer on the real path.
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    if (std::fclose(out) != 0) std::abort();

    for (const auto& catalogue : {i18n::Catalogue::LoadPo(file), i18n::Catalogue::LoadMo(file)}) {
        if (!catalogue) continue;
        for (const auto& [key, text] : catalogue->Entries()) {
            if (catalogue->Find(key) != &text) std::abort();  // keys are found as stored
        }
        i18n::ApplyToStrings(*catalogue);
        UseTexts();
        StringsUnit::ResetTexts();
    }
    return 0;
}
