// A list reply read for every list kind, as a first page and as a later page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/PlenkoAPIUnit.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plenko::InitPlenkoAPI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    for (const plenko::BrowseType type : plenko::BrowseTypes) {
        for (const bool firstPage : {true, false}) {
            plenko::TDataResult result;
            result.Type = type;
            result.SubType = plenko::BrowseSubTypes[(size + type) % plenko::kBrowseSubTypeCount];
            result.IsFirstPage = firstPage;
            const plenko::PageRecord before = plenko::PageRecords[type][result.SubType];
            plenko::ReadListReply(body, result, before);
            // A result is either a failure without data or a success with a data object.
            if (result.Success != (result.Data != nullptr)) std::abort();
            if (result.Success) {
                if (!result.Data->is_object() || result.Pager.Status != "ok") std::abort();
                plenko::ReadArray(*result.Data, plenko::BrowseTypeListNames[type]);
            } else if (plenko::PageRecords[type][result.SubType].PageID != before.PageID) {
                std::abort();
            }
        }
    }
    return 0;
}
