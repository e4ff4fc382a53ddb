// The /__standin/ endpoints that tests use: the request log, run-time switches, new items, the
// prepared benchmark reply, and fixed HTTP cases for the HTTP client's own tests. Plain GETs,
// no session needed, never logged. JSON replies; a refused request answers 400 {"ok":false}.
//
//   log                     array of the other request targets, as received, oldest first
//   clear-log               empties it
//   set?NAME=VALUE&...      all or nothing; NAME is style (get|path|text), sessionName,
//                           sessionID, rand (raw JSON; empty: no "rand" member), account,
//                           password, fault, slowSeconds (default 3), items (every list gets
//                           that many fresh items), recPerPage (default 20), signedIn (0|1)
//   add-items?kind=K&count=N[&filter=F]   N new items at the top; {"ok":true,"ids":[...]}
//   forget-sessions         drops the session as a restarted or idle server does: requests
//                           that carry it get the HTML sign-in page, whatever they ask for;
//                           discovery hands out a new one; {"ok":true,"sessionID":"..."}
//   bench?items=N[&kind=K]  one list body with N items, built now, sent for every list
//                           request until bench?items=off
//   http/500                status 500, a four-line HTML body with LF line ends
//   http/brace              "{}" without a line end
//   http/empty              200 with an empty body
//   http/lf                 "first\nsecond\nthird\n"
//   http/redirect           302, Location: /__standin/http/brace, body "moved"
//   http/slow?seconds=S     "slow" after S seconds (sooner when the server stops)
//
// Faults: login-refused, discovery-html, discovery-array, discovery-empty, list-not-json,
// list-no-pager, list-pageid-string, list-no-items, list-data-object, list-empty-body,
// all-slow (every other reply waits slowSeconds); "" for none.
#pragma once

#include <string>

#include "standin/HttpLib.h"
#include "standin/StandinState.h"

namespace standin {

inline constexpr const char kControlPrefix[] = "/__standin/";

void ServeControl(StandinState& state, const std::string& rawTarget, httplib::Response& res);

}  // namespace standin
