/*
 * Both readers clear the output first, then refuse text whose brackets nest past kMaxJsonNesting
 * before any parser sees it, and move the parsed value into the output only once parsing
 * succeeded, so every failure leaves the output null. The jsoncpp reader keeps two shared
 * builders, one for each failIfExtra setting, and wraps parsing in a try, so a parser exception
 * becomes Malformed with a log line; an ordinary syntax error returns Malformed without one.
 */
#include "GuardedJson.h"

#include <glog/logging.h>
#include <json/reader.h>

#include <exception>
#include <memory>
#include <string>

namespace common {

// A null what falls back to a generic name; TooDeep gets a line naming the bound, and any other
// result is logged as a parser stop with its detail or a placeholder.
void LogRefusedJson(const char* what, JsonRead result, const char* detail)
{
    const char* name = what ? what : "JSON text";
    if (result == JsonRead::TooDeep)
        LOG(WARNING) << name << " nests deeper than " << kMaxJsonNesting << " levels; read as malformed";
    else
        LOG(WARNING) << name << " stopped the JSON parser (" << (detail ? detail : "unknown error")
                     << "); read as malformed";
}

JsonRead ReadJson(std::string_view text, Json::Value& value, const char* what, bool failIfExtra)
{
    // Cleared first, so each early return below leaves value null.
    value = Json::Value();
    if (!NestingWithin(text, kMaxJsonNesting)) {
        LogRefusedJson(what, JsonRead::TooDeep);
        return JsonRead::TooDeep;
    }
    // Built once: reading a builder's settings is safe from any thread.
    static const auto makeBuilder = [](bool extra) {
        auto* builder = new Json::CharReaderBuilder;
        // JSON has no comments: the nesting pre-scan does not know them, and a
        // comment holding a quote would hide brackets from it.
        (*builder)["allowComments"] = false;
        (*builder)["collectComments"] = false;
        (*builder)["failIfExtra"] = extra;
        // Above the pre-scan's bound, so the parser's own limit never throws.
        (*builder)["stackLimit"] = kMaxJsonNesting * 2;
        return builder;
    };
    static const Json::CharReaderBuilder* const lenient = makeBuilder(false);
    static const Json::CharReaderBuilder* const strict = makeBuilder(true);
    // Each call makes its own reader from the shared builder; the builder is only read here.
    const std::unique_ptr<Json::CharReader> reader((failIfExtra ? strict : lenient)->newCharReader());
    Json::Value parsed;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
            return JsonRead::Malformed;
    } catch (const std::exception& error) {
        LogRefusedJson(what, JsonRead::Malformed, error.what());
        return JsonRead::Malformed;
    }
    value = std::move(parsed);
    return JsonRead::Ok;
}

JsonRead ReadJson(const QByteArray& text, QJsonDocument& document, const char* what)
{
    document = QJsonDocument();
    if (!NestingWithin(std::string_view(text.constData(), static_cast<std::size_t>(text.size())), kMaxJsonNesting)) {
        LogRefusedJson(what, JsonRead::TooDeep);
        return JsonRead::TooDeep;
    }
    QJsonParseError error{};
    QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return JsonRead::Malformed;
    document = std::move(parsed);
    return JsonRead::Ok;
}

}  // namespace common
