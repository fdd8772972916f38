// ruxacfg's JSON writer: escaping of every kind of byte, and documents a strict reader accepts.
#include <gtest/gtest.h>

#include <string>

#include "JsonFlat.h"
#include "RuxacfgJson.h"

using tolvek::JsonWriter;

namespace {

TEST(JsonWriter, EscapesEveryByteThatNeedsIt) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain.dat", "\"plain.dat\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"tab\there\nnl\rcr", "\"tab\\there\\nnl\\rcr\""},
        {"\b\f", "\"\\b\\f\""},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"caf\xc3\xa9 /", "\"caf\xc3\xa9 /\""},  // UTF-8 and the slash pass as they are
    };
    for (const Case& c : cases) {
        std::string out;
        tolvek::jsonAppendString(out, c.in.data(), c.in.size());
        EXPECT_EQ(out, c.out);
        // The reader gives the original text back.
        ruxatest::JsonFlat flat;
        ASSERT_TRUE(flat.parse("{\"k\": " + out + "}")) << out;
        EXPECT_EQ(flat.values["k"], c.in);
    }
    // Bytes that are no UTF-8 (a value given, a file name from outside): each becomes U+FFFD,
    // and the characters around them stay.
    const Case invalid[] = {
        {"a\xff"
         "b",
         "\"a\\ufffdb\""},
        {"\xc3", "\"\\ufffd\""},                        // cut at the end
        {"\xc3(\xc3\xa9", "\"\\ufffd(\xc3\xa9\""},      // cut before another byte
        {"\xc0\xaf", "\"\\ufffd\\ufffd\""},             // overlong
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},  // a surrogate
        {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},   // four bytes pass
    };
    for (const Case& c : invalid) {
        std::string out;
        tolvek::jsonAppendString(out, c.in.data(), c.in.size());
        EXPECT_EQ(out, c.out);
    }
}

TEST(JsonWriter, NestedDocumentIsValid) {
    std::string out;
    JsonWriter json(out);
    json.beginObject();
    json.key("od");
    json.beginObject();
    json.key("running");
    json.boolean(true);
    json.key("settings");
    json.beginObject();
    json.key("interval");
    json.beginObject();
    json.key("value");
    json.number(6);
    json.key("min");
    json.number(-4);
    json.key("values");
    json.beginArray();
    json.number(1);
    json.number(2);
    json.endArray();
    json.endObject();
    json.key("empty");
    json.beginObject();
    json.endObject();
    json.key("none");
    json.null();
    json.endObject();
    json.endObject();
    json.key("name");
    json.string("x\"y");
    json.endObject();
    EXPECT_EQ(out,
              "{\"od\": {\"running\": true, \"settings\": {\"interval\": {\"value\": 6, \"min\": "
              "-4, \"values\": [1, 2]}, \"empty\": {}, \"none\": null}}, \"name\": \"x\\\"y\"}");
    ruxatest::JsonFlat flat;
    ASSERT_TRUE(flat.parse(out));
    EXPECT_EQ(flat.values["od.settings.interval.values[1]"], "2");
    EXPECT_EQ(flat.values["od.settings.none"], "null");
    EXPECT_EQ(flat.values["name"], "x\"y");
}

}  // namespace
