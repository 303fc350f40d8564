/*
 * Checks the engine's value containers, JSON parser and writer, base64 helpers, MIME lookup, file
 * stream reader, path lookup and command line through their public factory functions, using Qt
 * Test. Each slot builds its own objects, so slots share no state except the environment variables
 * that pathsFollowTheEnvironment changes for the rest of the process. Data-driven slots pair a
 * _data method, which fills named columns with one row per case, with a test method that fetches
 * those columns by name; Qt Test runs the test once for each row. Container tests show when a
 * stored value is a copy and when a read hands back the stored object itself.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "engine/CefBinaryValue.h"
#include "engine/CefCommandLine.h"
#include "engine/CefDictionaryValue.h"
#include "engine/CefListValue.h"
#include "engine/CefParser.h"
#include "engine/CefPathUtil.h"
#include "engine/CefProcessMessage.h"
#include "engine/CefStreamReader.h"
#include "engine/CefValue.h"

using namespace engine;

// Registers CefValueType with Qt's meta-type system so it can live in a QVariant; the data tables
// below still store types as plain int.
Q_DECLARE_METATYPE(engine::CefValueType)

class EngineValuesTest : public QObject {
    Q_OBJECT

private slots:
    void valueTypesAreNumberedAsLogged();
    void listGrowsAndReadsOutsideAsInvalid();
    void storedContainersAreCopiesButReadsAreLive();
    void dictionaryKeysAreSorted();
    void processMessageCopyIsDeep();

    void parseJson_data();
    void parseJson();
    void parseJsonRejects_data();
    void parseJsonRejects();
    void writeJson_data();
    void writeJson();
    void jsonRoundTripsNesting();

    void base64Encode_data();
    void base64Encode();
    void base64Decode_data();
    void base64Decode();

    void mimeTypeByExtension_data();
    void mimeTypeByExtension();

    void streamReaderReadsRegularFilesOnly();
    void pathsFollowTheEnvironment();
    void commandLineKeepsAppendedArgumentsInOrder();
};

// The numbers are pinned because the value types are reported by number. The rest shows that a
// getter of another type gives a default instead of failing.
void EngineValuesTest::valueTypesAreNumberedAsLogged()
{
    QCOMPARE(int(VTYPE_INVALID), 0);
    QCOMPARE(int(VTYPE_NULL), 1);
    QCOMPARE(int(VTYPE_BOOL), 2);
    QCOMPARE(int(VTYPE_INT), 3);
    QCOMPARE(int(VTYPE_DOUBLE), 4);
    QCOMPARE(int(VTYPE_STRING), 5);
    QCOMPARE(int(VTYPE_BINARY), 6);
    QCOMPARE(int(VTYPE_DICTIONARY), 7);
    QCOMPARE(int(VTYPE_LIST), 8);
    CefRefPtr<CefValue> v = CefValue::Create();
    QCOMPARE(v->GetType(), VTYPE_NULL);
    v->SetInt(3);
    QCOMPARE(v->GetType(), VTYPE_INT);
    QCOMPARE(v->GetDouble(), 3.0);  // an int reads as a double too
    QCOMPARE(v->GetString().ToString(), std::string());
    v->SetDouble(2.5);
    // A double is not narrowed: 2.5 read as an int gives 0, not 2.
    QCOMPARE(v->GetInt(), 0);
    const unsigned char bytes[] = {1, 2, 3};
    // The binary value takes its three bytes from the array, so reading back reports a size of 3.
    v->SetBinary(CefBinaryValue::Create(bytes, 3));
    QCOMPARE(v->GetType(), VTYPE_BINARY);
    QCOMPARE(v->GetBinary()->GetSize(), size_t(3));
}

void EngineValuesTest::listGrowsAndReadsOutsideAsInvalid()
{
    CefRefPtr<CefListValue> list = CefListValue::Create();
    // Setting index 2 on an empty list pads indices 0 and 1 with null values, which is why the
    // size becomes 3.
    QVERIFY(list->SetString(2, "x"));
    QCOMPARE(list->GetSize(), size_t(3));
    QCOMPARE(list->GetType(0), VTYPE_NULL);
    QCOMPARE(list->GetType(2), VTYPE_STRING);
    // Any index past the end reads as VTYPE_INVALID, an empty string or a null container rather
    // than failing.
    QCOMPARE(list->GetType(9), VTYPE_INVALID);
    QCOMPARE(list->GetString(9).ToString(), std::string());
    QVERIFY(list->GetList(9) == nullptr);
    // A null value is refused instead of being stored.
    QVERIFY(!list->SetValue(0, nullptr));
    // Removing index 0 shifts later entries down, so the string set at index 2 is now at index 1.
    QVERIFY(list->Remove(0));
    QCOMPARE(list->GetString(1).ToString(), std::string("x"));
}

// SetList stores a copy of the caller's list, while GetList returns the stored list itself; Copy()
// makes a deep copy that IsEqual compares by content.
void EngineValuesTest::storedContainersAreCopiesButReadsAreLive()
{
    CefRefPtr<CefListValue> inner = CefListValue::Create();
    inner->SetInt(0, 1);
    CefRefPtr<CefListValue> outer = CefListValue::Create();
    outer->SetList(0, inner);
    inner->SetInt(0, 2);  // the caller's list stays its own
    QCOMPARE(outer->GetList(0)->GetInt(0), 1);
    outer->GetList(0)->SetInt(1, 5);  // a read gives the stored list itself
    QCOMPARE(outer->GetList(0)->GetSize(), size_t(2));
    // The copy's inner list is separate: writing 9 into it leaves the original's 1 alone, and the
    // two compare unequal until the 1 is restored.
    CefRefPtr<CefListValue> copy = outer->Copy();
    copy->GetList(0)->SetInt(0, 9);
    QCOMPARE(outer->GetList(0)->GetInt(0), 1);
    QVERIFY(!copy->IsEqual(outer));
    copy->GetList(0)->SetInt(0, 1);
    QVERIFY(copy->IsEqual(outer));
}

void EngineValuesTest::dictionaryKeysAreSorted()
{
    // Setting "b" twice replaces its value, so two keys remain. GetKeys returns them sorted, with
    // "a" first even though it was added second.
    CefRefPtr<CefDictionaryValue> d = CefDictionaryValue::Create();
    d->SetInt("b", 1);
    d->SetInt("a", 2);
    d->SetInt("b", 3);
    CefDictionaryValue::KeyList keys;
    d->GetKeys(keys);
    QCOMPARE(int(keys.size()), 2);
    QCOMPARE(keys[0].ToString(), std::string("a"));
    QCOMPARE(d->GetInt("b"), 3);
    // A missing key reads as VTYPE_INVALID, and a missing container reads as null.
    QCOMPARE(d->GetType("missing"), VTYPE_INVALID);
    QVERIFY(d->GetDictionary("missing") == nullptr);
}

void EngineValuesTest::processMessageCopyIsDeep()
{
    CefRefPtr<CefProcessMessage> m = CefProcessMessage::Create("CppCallback");
    m->GetArgumentList()->SetString(0, "callback");
    // Copy duplicates the argument list as well, so renaming the original's argument afterwards
    // leaves the copy at "callback".
    CefRefPtr<CefProcessMessage> c = m->Copy();
    m->GetArgumentList()->SetString(0, "changed");
    QCOMPARE(c->GetName().ToString(), std::string("CppCallback"));
    QCOMPARE(c->GetArgumentList()->GetString(0).ToString(), std::string("callback"));
}

void EngineValuesTest::parseJson_data()
{
    // Each row gives the input text, the value type expected from parsing it as an int, and the
    // text CefWriteJSON produces for the parsed value.
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("rewritten");
    QTest::newRow("object") << "{\"b\": 1, \"a\": [true, null]}" << int(VTYPE_DICTIONARY)
                            << "{\"a\":[true,null],\"b\":1}";
    // 2147483647 is the largest 32-bit int and stays an int. One more, 2147483648, becomes a
    // double and is written back with ".0".
    QTest::newRow("int32 max is int") << "2147483647" << int(VTYPE_INT) << "2147483647";
    QTest::newRow("beyond int32 is double") << "2147483648" << int(VTYPE_DOUBLE) << "2147483648.0";
    QTest::newRow("negative int") << "-5" << int(VTYPE_INT) << "-5";
    QTest::newRow("fraction") << "0.1" << int(VTYPE_DOUBLE) << "0.1";
    QTest::newRow("exponent") << "1e2" << int(VTYPE_DOUBLE) << "100.0";
    QTest::newRow("string escapes") << "\"a\\n\\u00e9\\ud83d\\ude00\\/\"" << int(VTYPE_STRING)
                                    << QString::fromUtf8("\"a\\n\u00e9\U0001F600/\"");
    QTest::newRow("top-level scalar") << "  true  " << int(VTYPE_BOOL) << "true";
    QTest::newRow("duplicate key keeps the last") << "{\"k\":1,\"k\":2}" << int(VTYPE_DICTIONARY) << "{\"k\":2}";
    // A leading UTF-8 byte order mark is skipped rather than rejected.
    QTest::newRow("byte order mark") << QString::fromUtf8("\xEF\xBB\xBF[1]") << int(VTYPE_LIST) << "[1]";
    QTest::newRow("utf-8 text") << QString::fromUtf8("[\"白板\"]") << int(VTYPE_LIST)
                                << QString::fromUtf8("[\"白板\"]");
}

void EngineValuesTest::parseJson()
{
    QFETCH(QString, json);
    QFETCH(int, type);
    QFETCH(QString, rewritten);
    CefString error;
    // toStdString converts to UTF-8, so the non-ASCII rows reach the parser as UTF-8 bytes. On
    // failure the parser fills error, and QVERIFY2 prints it.
    CefRefPtr<CefValue> v = CefParseJSONAndReturnError(json.toStdString(), JSON_PARSER_RFC, error);
    QVERIFY2(v, error.c_str());
    QCOMPARE(int(v->GetType()), type);
    QCOMPARE(QString::fromStdString(CefWriteJSON(v, JSON_WRITER_DEFAULT).ToString()), rewritten);
}

void EngineValuesTest::parseJsonRejects_data()
{
    // Every row must be refused in strict RFC mode; QByteArray keeps the raw bytes, including the
    // malformed UTF-8 row.
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("trailing comma") << QByteArray("[1,]");
    QTest::newRow("trailing comma in object") << QByteArray("{\"a\":1,}");
    QTest::newRow("single quotes") << QByteArray("['a']");
    QTest::newRow("comment") << QByteArray("[1] // x");
    QTest::newRow("trailing text") << QByteArray("{} x");
    QTest::newRow("leading zero") << QByteArray("01");
    QTest::newRow("bare word") << QByteArray("nul");
    QTest::newRow("control character in string") << QByteArray("\"a\tb\"");
    QTest::newRow("lone surrogate") << QByteArray("\"\\ud800\"");
    QTest::newRow("invalid utf-8") << QByteArray("\"\xC3\x28\"");
    QTest::newRow("unterminated") << QByteArray("{\"a\":");
    // 201 opening brackets followed by 201 closing ones nest too deeply and are refused.
    QTest::newRow("too deep") << QByteArray(201, '[') + QByteArray(201, ']');
    QTest::newRow("NaN") << QByteArray("NaN");
}

void EngineValuesTest::parseJsonRejects()
{
    QFETCH(QByteArray, json);
    // The pointer and length overload passes the bytes exactly as given, so nothing is re-encoded
    // on the way in.
    QVERIFY(CefParseJSON(json.constData(), size_t(json.size()), JSON_PARSER_RFC) == nullptr);
}

void EngineValuesTest::writeJson_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("written");
    // The writer sorts keys and drops all whitespace between tokens.
    QTest::newRow("sorted keys, compact") << "{\"z\":1, \"a\":{\"y\":[1,2.5,\"s\"]}}"
                                          << "{\"a\":{\"y\":[1,2.5,\"s\"]},\"z\":1}";
    QTest::newRow("escapes") << "\"q\\\"b\\\\s\\u0001<\\u2028\""
                             << "\"q\\\"b\\\\s\\u0001\\u003C\\u2028\"";
    // A double keeps its type on output: 1.0 is written with its fraction, and 1e21 is written in
    // exponent form as 1e+21.
    QTest::newRow("integral double keeps its type") << "[1.0, -0.5, 1e21]"
                                                    << "[1.0,-0.5,1e+21]";
    QTest::newRow("empty containers") << "[{}, []]"
                                      << "[{},[]]";
}

void EngineValuesTest::writeJson()
{
    QFETCH(QString, json);
    QFETCH(QString, written);
    CefRefPtr<CefValue> v = CefParseJSON(json.toStdString(), JSON_PARSER_RFC);
    QVERIFY(v);
    QCOMPARE(QString::fromStdString(CefWriteJSON(v, JSON_WRITER_DEFAULT).ToString()), written);
}

void EngineValuesTest::jsonRoundTripsNesting()
{
    // A NaN cannot be written as JSON, so the writer gives an empty string.
    CefRefPtr<CefValue> nan = CefValue::Create();
    nan->SetDouble(std::nan(""));
    QVERIFY(CefWriteJSON(nan, JSON_WRITER_DEFAULT).empty());
    const unsigned char b[] = {1};
    CefRefPtr<CefListValue> list = CefListValue::Create();
    list->SetBinary(0, CefBinaryValue::Create(b, 1));
    list->SetInt(1, 1);
    CefRefPtr<CefValue> v = CefValue::Create();
    v->SetList(list);
    // One binary entry makes the default writer give nothing for the whole list. With
    // JSON_WRITER_OMIT_BINARY_VALUES that entry is dropped, so [binary, 1] becomes "[1]".
    QVERIFY(CefWriteJSON(v, JSON_WRITER_DEFAULT).empty());
    QCOMPARE(CefWriteJSON(v, JSON_WRITER_OMIT_BINARY_VALUES).ToString(), std::string("[1]"));
    QVERIFY(CefWriteJSON(nullptr, JSON_WRITER_DEFAULT).empty());
    // The same "[1,]" that strict RFC mode refuses is accepted with
    // JSON_PARSER_ALLOW_TRAILING_COMMAS.
    QVERIFY(CefParseJSON("[1,]", JSON_PARSER_ALLOW_TRAILING_COMMAS));
}

void EngineValuesTest::base64Encode_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("encoded");
    // Padding follows the length: one byte gives two characters plus "==", two bytes give three
    // plus "=", and three bytes give four characters with no padding.
    QTest::newRow("one byte") << QByteArray("f") << "Zg==";
    QTest::newRow("two bytes") << QByteArray("fo") << "Zm8=";
    QTest::newRow("three bytes") << QByteArray("foo") << "Zm9v";
    // These bytes encode to '+' and '/', so the standard alphabet is in use rather than the
    // URL-safe one.
    QTest::newRow("high bytes use + and /") << QByteArray("\xfb\xff\xfe", 3) << "+//+";
    QTest::newRow("zero bytes") << QByteArray("\0\0", 2) << "AAA=";
}

void EngineValuesTest::base64Encode()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, encoded);
    QCOMPARE(QString::fromStdString(CefBase64Encode(data.constData(), size_t(data.size())).ToString()), encoded);
    // Each encoded text must also decode back to the exact input bytes.
    CefRefPtr<CefBinaryValue> back = CefBase64Decode(encoded.toStdString());
    QVERIFY(back);
    QCOMPARE(QByteArray(static_cast<const char*>(back->GetRawData()), int(back->GetSize())), data);
}

void EngineValuesTest::base64Decode_data()
{
    // The decoder is strict: it needs padding, takes only the standard alphabet, allows no
    // whitespace, allows '=' only at the end, and gives null for empty input.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("missing padding") << "Zg" << false;
    QTest::newRow("bad character") << "Zm9*" << false;
    QTest::newRow("url-safe alphabet") << "-_-_" << false;
    QTest::newRow("padding in the middle") << "Zg==Zm9v" << false;
    QTest::newRow("whitespace") << "Zm9v\n" << false;
    // In "Zg==" the 'g' has value 32, so its four low bits are zero. 'h' has value 33, which
    // leaves a set bit after the single data byte, so the text is refused.
    QTest::newRow("non-zero padding bits") << "Zh==" << false;
    QTest::newRow("plain") << "SGVsbG8=" << true;
}

void EngineValuesTest::base64Decode()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(CefBase64Decode(text.toStdString()) != nullptr, valid);
}

void EngineValuesTest::mimeTypeByExtension_data()
{
    // The lookup ignores case, so "PNG" works. "jpg" and "jpeg" give the same type. Unknown,
    // path-like or empty extensions give an empty string.
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("mime");
    QTest::newRow("pdf") << "pdf"
                         << "application/pdf";
    QTest::newRow("upper case") << "PNG"
                                << "image/png";
    QTest::newRow("jpg") << "jpg"
                         << "image/jpeg";
    QTest::newRow("jpeg") << "jpeg"
                          << "image/jpeg";
    QTest::newRow("pptx") << "pptx"
                          << "application/vnd.openxmlformats-officedocument.presentationml.presentation";
    QTest::newRow("ppt") << "ppt"
                         << "application/vnd.ms-powerpoint";
    QTest::newRow("docx") << "docx"
                          << "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    QTest::newRow("mp4") << "mp4"
                         << "video/mp4";
    QTest::newRow("html") << "html"
                          << "text/html";
    QTest::newRow("txt") << "txt"
                         << "text/plain";
    QTest::newRow("unknown") << "zzz"
                             << "";
    QTest::newRow("path-like extension") << "dir\\notes"
                                         << "";
    QTest::newRow("empty") << ""
                           << "";
}

void EngineValuesTest::mimeTypeByExtension()
{
    QFETCH(QString, extension);
    QFETCH(QString, mime);
    QCOMPARE(QString::fromStdString(CefGetMimeType(extension.toStdString()).ToString()), mime);
}

void EngineValuesTest::streamReaderReadsRegularFilesOnly()
{
    // The temporary directory and everything made in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.json");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{\"a\":1}");
    f.close();
    CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForFile(file.toStdString());
    QVERIFY(reader);
    // Seeking to the end and then calling Tell gives the file length: 7, the byte count of
    // {"a":1}.
    QCOMPARE(reader->Seek(0, SEEK_END), 0);
    const int64_t size = reader->Tell();
    QCOMPARE(size, int64_t(7));
    QCOMPARE(reader->Seek(0, SEEK_SET), 0);
    QByteArray bytes(int(size), '\0');
    // Read takes an item size and a count and returns the number of items read. With items of 1
    // byte that is the byte count.
    QCOMPARE(reader->Read(bytes.data(), 1, size_t(size)), size_t(size));
    QCOMPARE(bytes, QByteArray("{\"a\":1}"));
    // A read at the end returns 0 and sets Eof.
    QCOMPARE(reader->Read(bytes.data(), 1, 1), size_t(0));
    QVERIFY(reader->Eof());

    QVERIFY(CefStreamReader::CreateForFile(dir.filePath("missing").toStdString()) == nullptr);
    // A path that does not exist and a directory both give no reader.
    QVERIFY(CefStreamReader::CreateForFile(dir.path().toStdString()) == nullptr);
    const QString fifo = dir.filePath("fifo");
    // Mode 0600 makes the FIFO readable and writable by its owner.
    QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    // A FIFO without a writer would block a plain open; it is refused at once.
    QVERIFY(CefStreamReader::CreateForFile(fifo.toStdString()) == nullptr);
}

void EngineValuesTest::pathsFollowTheEnvironment()
{
    QTemporaryDir dir;
    // The trailing slash added here does not appear in the result, so the returned path is
    // normalized.
    qputenv("XDG_DATA_HOME", dir.path().toUtf8() + "/");
    CefString path;
    QVERIFY(CefGetPath(PK_LOCAL_APP_DATA, path));
    QCOMPARE(QString::fromStdString(path.ToString()), dir.path());
    // Without XDG_DATA_HOME, the path falls back to HOME plus "/.local/share". These variables
    // stay changed for the rest of the process.
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", dir.path().toUtf8());
    QVERIFY(CefGetPath(PK_LOCAL_APP_DATA, path));
    QCOMPARE(QString::fromStdString(path.ToString()), dir.path() + "/.local/share");
    // The engine is linked into this test program: its folder is the module's.
    QVERIFY(CefGetPath(PK_DIR_MODULE, path));
    QCOMPARE(QString::fromStdString(path.ToString()), QCoreApplication::applicationDirPath());
    QVERIFY(CefGetPath(PK_FILE_MODULE, path));
    QCOMPARE(QString::fromStdString(path.ToString()), QCoreApplication::applicationFilePath());
}

void EngineValuesTest::commandLineKeepsAppendedArgumentsInOrder()
{
    const char* argv[] = {"/bin/host", "--flag", "--key=value", "plain"};
    CefRefPtr<CefCommandLine> cl = CefCommandLine::CreateCommandLine();
    // Switch names are looked up without their leading "--", and "--key=value" is split at '='
    // into a name and a value.
    cl->InitFromArgv(4, argv);
    QVERIFY(cl->HasSwitch("flag"));
    QCOMPARE(cl->GetSwitchValue("key").ToString(), std::string("value"));
    // Appended arguments go to the end of argv in the order they were appended, even one that
    // begins with "--".
    cl->AppendArgument("--a");
    cl->AppendArgument("b");
    std::vector<CefString> all;
    cl->GetArgv(all);
    QCOMPARE(int(all.size()), 5);
    QCOMPARE(all[3].ToString(), std::string("--a"));
    QCOMPARE(all[4].ToString(), std::string("b"));
    CefCommandLine::ArgumentList plain;
    cl->GetArguments(plain);
    QCOMPARE(int(plain.size()), 2);
    // The first argv entry is kept as the program.
    QCOMPARE(cl->GetProgram().ToString(), std::string("/bin/host"));
}

// Qt Test creates a core application without a GUI. applicationDirPath and applicationFilePath
// above depend on that application object.
QTEST_GUILESS_MAIN(EngineValuesTest)
#include "tst_engine_values.moc"
