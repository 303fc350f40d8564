/*
 * JsonValue is a tagged value. Each constructor sets the type and one payload field, and the Array
 * and Object factories fill items_, plus keys_ for objects. Insert and Append push onto those
 * vectors. ToJson serializes the whole tree recursively through Write, and writeString escapes
 * both keys and string values.
 */
#include "web/JsonValue.h"

namespace school {

JsonValue::JsonValue() = default;
JsonValue::JsonValue(bool value) : type_(Type::Bool), bool_(value)
{
}
// Both integer widths share one qint64 field and are written as plain decimal.
JsonValue::JsonValue(int value) : type_(Type::Integer), integer_(value)
{
}
JsonValue::JsonValue(qint64 value) : type_(Type::Integer), integer_(value)
{
}
// Without this overload a string literal would convert to bool; with it, literals become JSON
// strings.
JsonValue::JsonValue(const char* utf8) : type_(Type::String), text_(QString::fromUtf8(utf8))
{
}
JsonValue::JsonValue(const QString& text) : type_(Type::String), text_(text)
{
}

JsonValue JsonValue::Array(std::initializer_list<JsonValue> items)
{
    JsonValue v;
    v.type_ = Type::Array;
    v.items_.assign(items.begin(), items.end());
    return v;
}

JsonValue JsonValue::Object(std::initializer_list<std::pair<QString, JsonValue>> members)
{
    JsonValue v;
    v.type_ = Type::Object;
    for (const auto& m : members) {
        v.keys_.push_back(m.first);
        v.items_.push_back(m.second);
    }
    return v;
}

JsonValue& JsonValue::Insert(const QString& key, JsonValue value)
{
    keys_.push_back(key);
    items_.push_back(std::move(value));
    return *this;
}

JsonValue& JsonValue::Append(JsonValue value)
{
    items_.push_back(std::move(value));
    return *this;
}

QByteArray JsonValue::ToJson() const
{
    QByteArray out;
    Write(out);
    return out;
}

namespace {

void writeString(QByteArray& out, const QString& text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    // Iterates over UTF-8 bytes. Bytes of 0x80 and above are negative as char but not below 0x20
    // once cast to unsigned, so multibyte characters pass through unchanged.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out +=
                    QByteArray("\\u00") + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

}  // namespace

void JsonValue::Write(QByteArray& out) const
{
    switch (type_) {
    case Type::Null:
        out += "null";
        break;
    case Type::Bool:
        out += bool_ ? "true" : "false";
        break;
    case Type::Integer:
        out += QByteArray::number(integer_);
        break;
    case Type::String:
        writeString(out, text_);
        break;
    case Type::Array:
        out += '[';
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i > 0)
                out += ',';
            items_[i].Write(out);
        }
        out += ']';
        break;
    case Type::Object:
        out += '{';
        for (size_t i = 0; i < items_.size(); ++i) {
            if (i > 0)
                out += ',';
            // keys_[i] is the key of items_[i]; the two vectors grow together through Object and
            // Insert.
            writeString(out, keys_[i]);
            out += ':';
            items_[i].Write(out);
        }
        out += '}';
        break;
    }
}

}  // namespace school
