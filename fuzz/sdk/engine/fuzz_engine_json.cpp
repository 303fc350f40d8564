// JSON text from outside (page answers, settings files) through the engine's
// reader; what it accepts must survive the value conversions the library uses
// on it: written back as JSON and read again to the same text, copied, and sent
// over the wire between the two processes and read back to an equal value.
// The first byte picks the parser options.

#include "LogSink.h"
#include "Wire.h"
#include "engine/CefListValue.h"
#include "engine/CefLogging.h"
#include "engine/CefParser.h"
#include "engine/CefValue.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

using engine::CefListValue;
using engine::CefRefPtr;
using engine::CefValue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    engine::internal::LogSink::SetMinLevel(engine::logging::LOG_DISABLE);
    const auto options = (data[0] & 1) ? engine::JSON_PARSER_ALLOW_TRAILING_COMMAS : engine::JSON_PARSER_RFC;
    CefRefPtr<CefValue> value = engine::CefParseJSON(data + 1, size - 1, options);
    if (!value)
        return 0;

    CefRefPtr<CefValue> copy = value->Copy();
    if (!copy->IsEqual(value))
        std::abort();

    const std::string written = engine::CefWriteJSON(value, engine::JSON_WRITER_DEFAULT).ToString();
    if (!written.empty()) {
        CefRefPtr<CefValue> again = engine::CefParseJSON(written, engine::JSON_PARSER_RFC);
        if (!again || engine::CefWriteJSON(again, engine::JSON_WRITER_DEFAULT).ToString() != written)
            std::abort();
    }
    // Getters of every type on whatever was read.
    (void)value->GetBool();
    (void)value->GetInt();
    (void)value->GetDouble();
    (void)value->GetString();

    // The value as a process-message argument list on the wire.
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetValue(0, value);
    engine::internal::WireWriter writer(engine::internal::Wire::kProcessMessage);
    writer.List(*list);
    const std::string& frame = writer.Finish();
    engine::internal::FrameBuffer buffer;
    char* room = buffer.Reserve(frame.size());
    std::copy(frame.begin(), frame.end(), room);
    buffer.Commit(frame.size());
    engine::internal::Wire type;
    const char* payload = nullptr;
    size_t payloadSize = 0;
    bool corrupt = false;
    if (!buffer.Next(type, payload, payloadSize, corrupt) || corrupt)
        std::abort();
    engine::internal::WireReader reader(payload, payloadSize);
    CefRefPtr<CefListValue> read = CefListValue::Create();
    // JSON nests less deeply than the wire allows, so nothing is cut short.
    if (!reader.List(read.get()) || !read->IsEqual(list))
        std::abort();
    return 0;
}
