/*
 * Tests the static conversion SlatrixRenderApp::ConvertV8Value, which turns a V8 value into an
 * engine value, sets a flag for unsupported input and can also append a text rendering. Most cases
 * are table rows: each row gives a factory for a fresh V8 tree, the expected engine type, the
 * expected text and whether the flag must end up set. The Array and Object helpers build nested
 * inputs. Opaque stands in for a value that fails every type test. Separate tests cover the
 * nesting bound and an app that handles a call with no browser attached.
 */
#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>

#include "SlatrixRenderApp.h"
#include "engine/CefDictionaryValue.h"
#include "engine/CefListValue.h"
#include "engine/CefV8Value.h"

using engine::CefRefPtr;
using engine::CefV8Value;

namespace {
using Maker = std::function<CefRefPtr<CefV8Value>()>;

// Sizes the array up front, then fills it index by index, so elements keep their vector order; the
// rendered text depends on that order, e.g. "[1,2]".
CefRefPtr<CefV8Value> Array(std::vector<CefRefPtr<CefV8Value>> elements)
{
    CefRefPtr<CefV8Value> a = CefV8Value::CreateArray(static_cast<int>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i)
        a->SetValue(static_cast<int>(i), elements[i]);
    return a;
}

// Members are set in vector order with no property attributes; the expected texts such as
// {"a":1,"b":2,"c":_error_} rely on the keys coming back in that same order.
CefRefPtr<CefV8Value> Object(std::vector<std::pair<const char*, CefRefPtr<CefV8Value>>> members)
{
    CefRefPtr<CefV8Value> o = CefV8Value::CreateObject();
    for (auto& m : members)
        o->SetValue(m.first, m.second, engine::V8_PROPERTY_ATTRIBUTE_NONE);
    return o;
}

// A value that passes none of the tests (as a symbol does).
class Opaque : public CefV8Value {
public:
    // IsValid is true so the converter treats this as a live value, yet every type predicate below
    // answers false, which leaves it in no supported category.
    bool IsValid() override { return true; }
    bool IsUndefined() override { return false; }
    bool IsNull() override { return false; }
    bool IsBool() override { return false; }
    bool IsInt() override { return false; }
    bool IsUInt() override { return false; }
    bool IsDouble() override { return false; }
    bool IsDate() override { return false; }
    bool IsString() override { return false; }
    bool IsObject() override { return false; }
    bool IsArray() override { return false; }
    bool IsFunction() override { return false; }
    // Identity comparison only: an Opaque equals nothing but itself.
    bool IsSame(CefRefPtr<CefV8Value> that) override { return that.get() == this; }
    bool GetBoolValue() override { return false; }
    int32_t GetIntValue() override { return 0; }
    uint32_t GetUIntValue() override { return 0; }
    double GetDoubleValue() override { return 0; }
    engine::CefString GetStringValue() override { return {}; }
    bool HasValue(const engine::CefString&) override { return false; }
    // Lookups by key or index give null, so a converter probing this value finds no members.
    CefRefPtr<CefV8Value> GetValue(const engine::CefString&) override { return nullptr; }
    CefRefPtr<CefV8Value> GetValue(int) override { return nullptr; }
    bool GetKeys(std::vector<engine::CefString>&) override { return false; }
    bool SetValue(const engine::CefString&, CefRefPtr<CefV8Value>, engine::cef_v8_propertyattribute_t) override
    {
        return false;
    }
    bool SetValue(int, CefRefPtr<CefV8Value>) override { return false; }
    int GetArrayLength() override { return 0; }
    engine::CefString GetFunctionName() override { return {}; }
    CefRefPtr<engine::CefV8Handler> GetFunctionHandler() override { return nullptr; }
    CefRefPtr<CefV8Value> ExecuteFunction(CefRefPtr<CefV8Value>, const engine::CefV8ValueList&) override
    {
        return nullptr;
    }
    // Supplies the reference counting that CefRefPtr needs to own an Opaque.
    IMPLEMENT_REFCOUNTING(Opaque);
};

// The raw pointer goes straight into a CefRefPtr, which takes over its lifetime.
CefRefPtr<CefV8Value> Symbol()
{
    return new Opaque();
}
}  // namespace

// Registers the factory type with Qt's meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(Maker)

class SlatrixRenderAppTest : public QObject {
    Q_OBJECT

private slots:
    void conversionTextAndType_data();
    void conversionTextAndType();
    void nestingBeyondTheBoundIsUnsupported();
    void callWithoutBrowserIsNotHandled();
};

// Rows hold factories, not values, because each test run converts the input twice and needs a
// fresh tree each time.
void SlatrixRenderAppTest::conversionTextAndType_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unsupported");
    QTest::newRow("null") << Maker([] { return CefV8Value::CreateNull(); }) << int(engine::VTYPE_NULL) << "null"
                          << false;
    QTest::newRow("int") << Maker([] { return CefV8Value::CreateInt(-7); }) << int(engine::VTYPE_INT) << "-7" << false;
    // 3000000000 is above the int32 maximum of 2147483647, so it must come out as a double and
    // render with six decimals.
    QTest::newRow("uint above int32 is a double") << Maker([] { return CefV8Value::CreateUInt(3000000000u); })
                                                  << int(engine::VTYPE_DOUBLE) << "3000000000.000000" << false;
    QTest::newRow("double with six decimals")
        << Maker([] { return CefV8Value::CreateDouble(1.5); }) << int(engine::VTYPE_DOUBLE) << "1.500000" << false;
    QTest::newRow("negative zero") << Maker([] { return CefV8Value::CreateDouble(-0.0); }) << int(engine::VTYPE_DOUBLE)
                                   << "-0.000000" << false;
    // A non-finite double renders as the bare text "inf", with no decimals.
    QTest::newRow("infinity") << Maker([] { return CefV8Value::CreateDouble(std::numeric_limits<double>::infinity()); })
                              << int(engine::VTYPE_DOUBLE) << "inf" << false;
    QTest::newRow("bool") << Maker([] { return CefV8Value::CreateBool(false); }) << int(engine::VTYPE_BOOL) << "false"
                          << false;
    // Strings are quoted but not escaped: the C++ text a"b\c renders as "a"b\c", inner quote and
    // backslash kept raw.
    QTest::newRow("string without escaping") << Maker([] { return CefV8Value::CreateString("a\"b\\c"); })
                                             << int(engine::VTYPE_STRING) << "\"a\"b\\c\"" << false;
    // Undefined at the top level has nothing to be skipped from, so it yields a null value,
    // renders _error_ and sets the flag.
    QTest::newRow("undefined at the top")
        << Maker([] { return CefV8Value::CreateUndefined(); }) << int(engine::VTYPE_NULL) << "_error_" << true;
    QTest::newRow("symbol") << Maker([] { return Symbol(); }) << int(engine::VTYPE_NULL) << "_error_" << true;
    // Inside an array, undefined is dropped without setting the flag: [1, undefined, 2] gives
    // [1,2].
    QTest::newRow("array skips undefined") << Maker([] {
        return Array({CefV8Value::CreateInt(1), CefV8Value::CreateUndefined(), CefV8Value::CreateInt(2)});
    }) << int(engine::VTYPE_LIST) << "[1,2]"
                                           << false;
    // An unsupported element keeps its slot, rendered as _error_, and raises the flag for the
    // whole value.
    QTest::newRow("array keeps unsupported element") << Maker([] {
        return Array({CefV8Value::CreateInt(1), Symbol(), CefV8Value::CreateNull()});
    }) << int(engine::VTYPE_LIST) << "[1,_error_,null]"
                                                     << true;
    QTest::newRow("object skips undefined member") << Maker([] {
        return Object({{"a", CefV8Value::CreateUndefined()}, {"b", CefV8Value::CreateInt(1)}});
    }) << int(engine::VTYPE_DICTIONARY) << "{\"b\":1}"
                                                   << false;
    QTest::newRow("object with unsupported member") << Maker([] {
        return Object({{"a", CefV8Value::CreateInt(1)}, {"b", CefV8Value::CreateInt(2)}, {"c", Symbol()}});
    }) << int(engine::VTYPE_DICTIONARY) << "{\"a\":1,\"b\":2,\"c\":_error_}"
                                                    << true;
    QTest::newRow("nested") << Maker([] {
        return Array({Object({{"k", Array({CefV8Value::CreateBool(true), CefV8Value::CreateString("x")})}}),
                      CefV8Value::CreateDouble(0.25)});
    }) << int(engine::VTYPE_LIST)
                            << "[{\"k\":[true,\"x\"]},0.250000]" << false;
    // A function is converted as an object with no members, so it renders {} and is not flagged.
    QTest::newRow("function is an empty object") << Maker([] { return CefV8Value::CreateFunction("f", nullptr); })
                                                 << int(engine::VTYPE_DICTIONARY) << "{}" << false;
}

// The first conversion passes a null text pointer and checks only type and flag. The second passes
// a string already holding "prefix:", which shows that rendering appends to the caller's text
// instead of replacing it.
void SlatrixRenderAppTest::conversionTextAndType()
{
    QFETCH(Maker, make);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, unsupported);
    // Starts false so the comparison reveals whether the conversion set it.
    bool flag = false;
    CefRefPtr<engine::CefValue> value = SlatrixRenderApp::ConvertV8Value(make(), flag, nullptr);
    QCOMPARE(int(value->GetType()), type);
    QCOMPARE(flag, unsupported);
    bool again = false;
    std::string rendered = "prefix:";
    SlatrixRenderApp::ConvertV8Value(make(), again, &rendered);
    QCOMPARE(QString::fromStdString(rendered), "prefix:" + text);
    QCOMPARE(again, unsupported);
}

// Wraps the integer in kMaxNesting + 5 arrays, so the innermost levels lie past the bound. The
// result is still a list, but the flag is set and _error_ appears in the text. The second half
// expects 50 levels to convert without the flag.
void SlatrixRenderAppTest::nestingBeyondTheBoundIsUnsupported()
{
    CefRefPtr<CefV8Value> v = CefV8Value::CreateInt(1);
    for (int i = 0; i < SlatrixRenderApp::kMaxNesting + 5; ++i)
        v = Array({v});
    bool flag = false;
    std::string text;
    CefRefPtr<engine::CefValue> value = SlatrixRenderApp::ConvertV8Value(v, flag, &text);
    QVERIFY(flag);
    QCOMPARE(value->GetType(), engine::VTYPE_LIST);
    QVERIFY(text.find("_error_") != std::string::npos);

    CefRefPtr<CefV8Value> shallow = CefV8Value::CreateInt(1);
    for (int i = 0; i < 50; ++i)
        shallow = Array({shallow});
    flag = false;
    SlatrixRenderApp::ConvertV8Value(shallow, flag, nullptr);
    QVERIFY(!flag);
}

// A freshly made app acts as its own render-process handler and has no browser-process handler.
// Execute for "CppCallback" with no browser must report the call as not handled, leaving both the
// return value and the exception text empty.
void SlatrixRenderAppTest::callWithoutBrowserIsNotHandled()
{
    CefRefPtr<SlatrixRenderApp> app(new SlatrixRenderApp());
    QVERIFY(app->GetRenderProcessHandler().get() == app.get());
    QVERIFY(app->GetBrowserProcessHandler() == nullptr);
    CefRefPtr<CefV8Value> retval;
    engine::CefString exception;
    QVERIFY(!app->Execute("CppCallback", nullptr, {CefV8Value::CreateString("callback")}, retval, exception));
    QVERIFY(retval == nullptr);
    QVERIFY(exception.empty());
}

// Runs the tests under a core application without a GUI.
QTEST_GUILESS_MAIN(SlatrixRenderAppTest)
#include "tst_slatrix_render_app.moc"
