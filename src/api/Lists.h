// Loading one page of one of the user's lists.
#pragma once

#include <memory>
#include <string>

#include "api/ApiState.h"

namespace plenko {

// Never null. page: empty, first/prev/next/last (any case), f/p/n/l, or a page number.
std::unique_ptr<TDataResult> LoadDataList(BrowseType type, BrowseSubType subType,
                                          const std::string& page);

// The reply-reading steps of LoadDataList on a body already fetched (also the fuzz entry).
// Fills result (Data, Pager, Success, Message) and, on success, PageRecords.
void ReadListReply(const std::string& body, TDataResult& result, PageRecord pager);
// The same on a body handed over, whose buffer then holds the data text while that is read
// (no fresh memory for it); what the body held is gone afterwards.
void ReadListReply(std::string&& body, TDataResult& result, PageRecord pager);
// The same reading, leaving PageRecords alone: the loads' worker owns those, so a result built
// elsewhere while a load may run (tests, tools) must not write them.
void ReadListRows(const std::string& body, TDataResult& result, PageRecord pager);

}  // namespace plenko
