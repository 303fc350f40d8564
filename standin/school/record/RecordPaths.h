#pragma once

namespace school::paths {

// The record service's report endpoints (HTTPS POST).
constexpr char kRecordReport[] = "/v4/ruvex_edu/record";
constexpr char kRecordReportTest[] = "/v4/ruvex_test/record";

}  // namespace school::paths
