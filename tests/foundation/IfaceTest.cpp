/*
 * Pins down the binary form iface::write and iface::read give a ParameterMap: a four-byte count,
 * low byte first, then for each entry in key byte order a four-byte key length, the key bytes, a
 * four-byte type tag and the payload. The tests check exact bytes of small maps, round trips of
 * every tagged type through both the stream and the i_serializer_t forms, merging into an existing
 * map, and the exceptions for untagged types, undefined tags, truncation, oversized counts, excess
 * nesting and failed lookups through iface::get.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/iface.h"

namespace {

std::string encode(const ParameterMap& m) {
    std::ostringstream out;
    iface::write(out, m);
    return out.str();
}

ParameterMap decode(const std::string& bytes) {
    std::istringstream in(bytes);
    ParameterMap m;
    iface::read(in, m);
    return m;
}

// Builds a byte string from small integers, so expected encodings can be spelled out byte by byte.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// A byte sink and source over a vector, to drive the serializer forms.
class VectorSerializer : public iface::i_serializer_t {
public:
    void write(const void* buffer, std::size_t length) override {
        const char* p = static_cast<const char*>(buffer);
        data.insert(data.end(), p, p + length);
    }
    std::size_t read(void* buffer, std::size_t length) override {
        // Reads at most what is left and returns that count, so a short return is the only sign
        // the data ran out.
        const std::size_t n = std::min(length, data.size() - pos);
        if (n) std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        return n;
    }
    std::vector<char> data;
    std::size_t pos = 0;
};

}  // namespace

TEST(Iface, IntEntryEncodesAsSeventeenBytes) {
    // Count 1, key length 1, the key "a", the tag 3 that the int round trip carries, and the value
    // 5: 4 + 4 + 1 + 4 + 4 = 17 bytes.
    const std::string expected = bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 3, 0, 0, 0, 5, 0, 0, 0});
    EXPECT_EQ(encode(ParameterMap{{"a", 5}}), expected);
    const ParameterMap back = decode(expected);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(std::any_cast<int>(back.at("a")), 5);
}

TEST(Iface, EmptyMapIsFourZeroBytesAndReadingItChangesNothing) {
    EXPECT_EQ(encode(ParameterMap()), bytes({0, 0, 0, 0}));
    // Reading merges into the target, so zero entries leave the existing "x" in place.
    std::istringstream in(bytes({0, 0, 0, 0}));
    ParameterMap m{{"x", 1}};
    iface::read(in, m);
    EXPECT_EQ(m.size(), 1u);
}

TEST(Iface, KeysGoOutInByteOrder) {
    const std::string s = encode(ParameterMap{{"ab", 1}, {"a", 2}, {"B", 3}});
    const auto posB = s.find('B');
    // Byte order puts "B" (0x42) before "a" before "ab"; the "a" entry is found by its length
    // prefix and tag byte so the "a" inside "ab" is not matched.
    const auto posA = s.find(bytes({1, 0, 0, 0, 'a', 3}));
    const auto posAB = s.find("ab");
    EXPECT_LT(posB, posA);
    EXPECT_LT(posA, posAB);
}

TEST(Iface, BoolAndStringPayloads) {
    EXPECT_EQ(encode(ParameterMap{{"b", true}}), bytes({1, 0, 0, 0, 1, 0, 0, 0, 'b', 2, 0, 0, 0, 1, 0, 0, 0}));
    // Any nonzero payload, here 7, reads back as true; an empty string is its tag followed by a
    // zero length.
    EXPECT_TRUE(std::any_cast<bool>(decode(bytes({1, 0, 0, 0, 1, 0, 0, 0, 'b', 2, 0, 0, 0, 7, 0, 0, 0})).at("b")));
    EXPECT_EQ(encode(ParameterMap{{"s", std::string()}}), bytes({1, 0, 0, 0, 1, 0, 0, 0, 's', 1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Iface, EveryTaggedTypeRoundTrips) {
    sml::mat<float, 4, 4> m44;
    for (int i = 0; i < 16; ++i) m44[i] = i * 0.5f;
    sml::mat<double, 3, 4> d34;
    for (int i = 0; i < 12; ++i) d34[i] = -i * 1.25;
    sml::mat<int, 2, 1> res;
    res[0] = 1920;
    res[1] = -1080;
    ParameterMap nested{{"inner", std::string("x")}};
    ParameterMap src{{"str", std::string("h\xc3\xa9llo")},
                     {"bool", false},
                     {"int", -7},
                     {"float", 1.5f},
                     {"double", std::numeric_limits<double>::max()},
                     {"m44", m44},
                     {"d34", d34},
                     {"res", res},
                     {"f2", sml::mat<float, 2, 1>()},
                     {"f3", sml::mat<float, 3, 1>()},
                     {"f4", sml::mat<float, 4, 1>()},
                     {"f33", sml::mat<float, 3, 3>()},
                     {"f34", sml::mat<float, 3, 4>()},
                     {"i3", sml::mat<int, 3, 1>()},
                     {"i4", sml::mat<int, 4, 1>()},
                     {"d2", sml::mat<double, 2, 1>()},
                     {"d3", sml::mat<double, 3, 1>()},
                     {"d4", sml::mat<double, 4, 1>()},
                     {"d33", sml::mat<double, 3, 3>()},
                     {"d44", sml::mat<double, 4, 4>()},
                     {"nested", nested},
                     {"rows", std::vector<ParameterMap>{nested, ParameterMap()}},
                     {"none", std::vector<ParameterMap>()}};
    const std::string encoded = encode(src);
    const ParameterMap back = decode(encoded);
    ASSERT_EQ(back.size(), src.size());
    // Each value comes back with the same type, and re-encoding the result gives the same bytes.
    for (const auto& e : src) EXPECT_EQ(back.at(e.first).type(), e.second.type()) << e.first;
    EXPECT_EQ(std::any_cast<std::string>(back.at("str")), "h\xc3\xa9llo");
    EXPECT_EQ(std::any_cast<int>(back.at("int")), -7);
    EXPECT_EQ(std::any_cast<double>(back.at("double")), std::numeric_limits<double>::max());
    EXPECT_EQ((std::any_cast<sml::mat<float, 4, 4>>(back.at("m44"))), m44);
    EXPECT_EQ((std::any_cast<sml::mat<double, 3, 4>>(back.at("d34"))), d34);
    EXPECT_EQ((std::any_cast<sml::mat<int, 2, 1>>(back.at("res"))), res);
    const auto rows = std::any_cast<std::vector<ParameterMap>>(back.at("rows"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::any_cast<std::string>(rows[0].at("inner")), "x");
    EXPECT_TRUE(rows[1].empty());
    EXPECT_TRUE(std::any_cast<std::vector<ParameterMap>>(back.at("none")).empty());
    EXPECT_EQ(encode(back), encoded);

    // The serializer forms produce and accept the same bytes.
    VectorSerializer ser;
    iface::serialize(src, &ser);
    EXPECT_EQ(std::string(ser.data.begin(), ser.data.end()), encoded);
    ParameterMap viaSerializer;
    // The serializer's read position is still 0 after writing, so deserializing reads the same
    // bytes from their start.
    iface::deserialize(viaSerializer, &ser);
    EXPECT_EQ(encode(viaSerializer), encoded);
}

TEST(Iface, ReadingMergesAndLaterDuplicatesWin) {
    ParameterMap target{{"x", 1}, {"y", 2}};
    std::istringstream in(encode(ParameterMap{{"x", 5}}));
    iface::read(in, target);
    EXPECT_EQ(std::any_cast<int>(target.at("x")), 5);
    EXPECT_EQ(std::any_cast<int>(target.at("y")), 2);

    const std::string twice = bytes({2, 0, 0, 0, 1, 0, 0, 0, 'k', 3, 0, 0, 0, 1, 0, 0, 0,
                                     1, 0, 0, 0, 'k', 3, 0, 0, 0, 2, 0, 0, 0});
    // Two entries with the same key: the second, value 2, replaces the first.
    EXPECT_EQ(std::any_cast<int>(decode(twice).at("k")), 2);
}

TEST(Iface, UntaggedTypeStopsTheWriterAfterItsKey) {
    ParameterMap m{{"id", 1}, {"name", std::wstring(L"n")}};
    std::ostringstream out;
    EXPECT_THROW(iface::write(out, m), iface::unknown_type);
    // The count and the whole "id" entry are already out, then the key "name" with its length 4,
    // before the wide string is found to have no tag.
    const std::string expected = bytes({2, 0, 0, 0, 2, 0, 0, 0, 'i', 'd', 3, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0}) + "name";
    EXPECT_EQ(out.str(), expected);
    // The second write throws again and is caught as std::runtime_error, which unknown_type must
    // derive from for this check to pass.
    try {
        iface::write(out, m);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unknown type in the any_map");
    }
}

TEST(Iface, UndefinedTagsThrowUnknownType) {
    for (int tag : {0, 21, 39, 42, -1}) {
        std::string data = bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a'});
        // The tag goes out low byte first, so -1 becomes four 0xff bytes; none of these values is
        // a defined tag, and nothing is stored.
        for (int i = 0; i < 4; ++i) data += static_cast<char>((static_cast<unsigned>(tag) >> (8 * i)) & 0xff);
        data += bytes({0, 0, 0, 0});
        ParameterMap m;
        std::istringstream in(data);
        EXPECT_THROW(iface::read(in, m), iface::unknown_type) << tag;
        EXPECT_TRUE(m.empty());
    }
}

TEST(Iface, EntriesBeforeAFailureStayMerged) {
    std::string data = encode(ParameterMap{{"a", 1}, {"b", 2}});
    // The count byte now promises three entries; the two real ones are merged before the third,
    // with tag 21, throws.
    data[0] = 3;  // announce a third entry that is not there
    data += bytes({1, 0, 0, 0, 'c', 21, 0, 0, 0, 0, 0, 0, 0});
    ParameterMap m;
    std::istringstream in(data);
    EXPECT_THROW(iface::read(in, m), iface::unknown_type);
    EXPECT_EQ(m.size(), 2u);
}

TEST(Iface, TruncatedDataIsAnErrorAtEveryCut) {
    ParameterMap nested{{"n", 1.0}};
    const std::string full = encode(ParameterMap{{"a", std::string("text")},
                                                 {"m", sml::mat<float, 3, 3>()},
                                                 {"rows", std::vector<ParameterMap>{nested, nested}}});
    // Every proper prefix of the encoding must throw; keys go out as "a", "m", "rows", so "rows",
    // written last, is never complete and never stored.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        ParameterMap m;
        std::istringstream in(full.substr(0, cut));
        EXPECT_THROW(iface::read(in, m), std::runtime_error) << cut;
        // Whatever was stored is whole: never a half-read value.
        for (const auto& e : m) {
            if (e.first == "a") {
                EXPECT_EQ(std::any_cast<std::string>(e.second), "text");
            }
            EXPECT_NE(e.first, "rows");
        }
    }
    // The serializer form, which can't tell how much remains, fails the same.
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        VectorSerializer ser;
        ser.data.assign(full.begin(), full.begin() + cut);
        ParameterMap m;
        EXPECT_THROW(iface::read(&ser, m), std::runtime_error) << cut;
    }
}

TEST(Iface, AnnouncedSizesBeyondTheDataFailBeforeAllocating) {
    // Each count or length claims far more than the few bytes that follow, and the stream form
    // must throw corrupt_data rather than reserve that much.
    const std::vector<std::string> cases = {
        // map count 0xffffffff
        bytes({0xff, 0xff, 0xff, 0xff}),
        // key length 0xfffffff0
        bytes({1, 0, 0, 0, 0xf0, 0xff, 0xff, 0xff, 'a'}),
        // string length 0x7fffffff
        bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 1, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 'x'}),
        // vector of 0xffffffff maps
        bytes({1, 0, 0, 0, 1, 0, 0, 0, 'a', 41, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}),
    };
    for (const std::string& data : cases) {
        std::istringstream in(data);
        ParameterMap m;
        EXPECT_THROW(iface::read(in, m), iface::corrupt_data);
        // Through a source that can't tell what remains, the read fails on
        // the missing bytes instead, having sized nothing by the count.
        VectorSerializer ser;
        ser.data.assign(data.begin(), data.end());
        EXPECT_THROW(iface::read(&ser, m), iface::corrupt_data);
    }
}

TEST(Iface, NestingIsLimited) {
    ParameterMap deep;
    // Each pass wraps the map once more, so after the loop there are max_nesting_depth maps below
    // the top one; a depth of 2, for instance, gives {n: {n: {}}}. That depth decodes, and one
    // more level throws corrupt_data.
    for (int i = 0; i < iface::max_nesting_depth; ++i) deep = ParameterMap{{"n", deep}};
    ParameterMap back;
    EXPECT_NO_THROW(back = decode(encode(deep)));
    ParameterMap tooDeep{{"n", deep}};
    EXPECT_THROW(decode(encode(tooDeep)), iface::corrupt_data);
}

TEST(Iface, GetThrowsForMissingKeysAndOtherTypes) {
    ParameterMap m{{"i", 3}, {"f", 1.0f}, {"res", sml::mat<int, 2, 1>()}};
    // get returns the stored value of the exact type, throws key_not_found naming the key when it
    // is absent, and std::bad_any_cast for another type, with no conversion from float to int.
    EXPECT_EQ(iface::get<int>(m, "i"), 3);
    EXPECT_NO_THROW((iface::get<sml::mat<int, 2, 1>>(m, "res")));
    try {
        iface::get<int>(m, "w");
        FAIL();
    } catch (const iface::key_not_found& e) {
        EXPECT_STREQ(e.what(), "key not found in any_map: w");
    }
    EXPECT_THROW(iface::get<int>(m, "f"), std::bad_any_cast);
    EXPECT_THROW(iface::get<std::string>(m, "i"), std::bad_any_cast);
}
