/*
 * Parses the settings text with the engine's RFC JSON parser and keeps the resulting dictionary.
 * Every accessor checks the stored type first, so a missing or mistyped key yields false, empty
 * text or an empty list rather than failing.
 */
#include "SlatrixSettings.h"

const char SlatrixSettings::kFileName[] = "slatrix_settings.json";

CefRefPtr<CefDictionaryValue> SlatrixSettings::Parse(const std::string& text)
{
    CefRefPtr<CefValue> value = CefParseJSON(text.data(), text.size(), engine::JSON_PARSER_RFC);
    if (!value || value->GetType() != engine::VTYPE_DICTIONARY)
        return nullptr;
    return value->GetDictionary();
}

bool SlatrixSettings::Has(const char* key) const
{
    return values_ && values_->HasKey(key);
}

bool SlatrixSettings::Flag(const char* key) const
{
    // Only a JSON boolean true counts, so the text "true" or the number 1 reads as false.
    return values_ && values_->GetType(key) == engine::VTYPE_BOOL && values_->GetBool(key);
}

std::string SlatrixSettings::Text(const char* key) const
{
    if (!values_ || values_->GetType(key) != engine::VTYPE_STRING)
        return std::string();
    return values_->GetString(key).ToString();
}

std::vector<std::string> SlatrixSettings::CommandLines() const
{
    std::vector<std::string> arguments;
    if (!values_ || values_->GetType("command_lines") != engine::VTYPE_LIST)
        return arguments;
    CefRefPtr<CefListValue> list = values_->GetList("command_lines");
    if (!list)
        return arguments;
    for (size_t i = 0; i < list->GetSize(); ++i)
        arguments.push_back(list->GetType(i) == engine::VTYPE_STRING ? list->GetString(i).ToString() : std::string());
    return arguments;
}
