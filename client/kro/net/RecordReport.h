#pragma once

#include <cstdint>
#include <string>

class AsyncHttpClient;

// The record report: tells the record service (HTTPS, host from the
// CLASSVUE_RECORD_HOST setting) that a class group is to be recorded.
struct RecordReport {
    std::string url;   // "https://<host>/v4/ruvex_edu/record?..." (test: "/v4/ruvex_test/record?...")
    std::string body;  // {"cmd":"open_record_svc","group_id":"<group>","sub_cmd":"report_group"}

    // The request for a group. The query is "sdkappid", "identifier", "usersig",
    // "contenttype=json" in that order, each value percent-encoded (a user
    // signature holds "+", "/" and "=").
    static RecordReport Build(bool test, uint32_t sdkAppId, const std::string& userId, const std::string& userSig,
                              const std::string& groupId);

    // Posts the report through the client with default options and no headers;
    // the answer is not read. The URL (it holds the user signature) is never logged.
    static void Send(AsyncHttpClient& client, bool test, uint32_t sdkAppId, const std::string& userId,
                     const std::string& userSig, const std::string& groupId);
};
