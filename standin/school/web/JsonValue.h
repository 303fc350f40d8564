#pragma once

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <utility>
#include <vector>

namespace school {

// A JSON value whose objects keep their members in insertion order, so answers go
// out with their members in the order the service writes them (the client reads
// some members in order). Written compactly as UTF-8.
class JsonValue {
public:
    JsonValue();  // null
    JsonValue(bool value);
    JsonValue(int value);
    JsonValue(qint64 value);
    JsonValue(const char* utf8);
    JsonValue(const QString& text);

    static JsonValue Array(std::initializer_list<JsonValue> items = {});
    static JsonValue Object(std::initializer_list<std::pair<QString, JsonValue>> members = {});

    // Objects: appends a member (a repeated key is written twice). Arrays: appends an item.
    JsonValue& Insert(const QString& key, JsonValue value);
    JsonValue& Append(JsonValue value);

    QByteArray ToJson() const;

private:
    enum class Type { Null, Bool, Integer, String, Array, Object };
    void Write(QByteArray& out) const;

    Type type_ = Type::Null;
    bool bool_ = false;
    qint64 integer_ = 0;
    QString text_;
    std::vector<QString> keys_;     // objects: one key per item
    std::vector<JsonValue> items_;  // array items or object values
};

}  // namespace school
