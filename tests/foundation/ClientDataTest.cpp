/*
 * Checks that ClientData keeps string values under text keys, turning an integer key, or a name
 * followed by an index, into decimal text so both spellings reach the same entry. A missing key
 * reads as empty and is not added, a later write replaces an earlier one, and the object can be
 * owned through a wxClientData pointer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/ClientData.h"

using nk::wx::ClientData;

TEST(ClientData, IntegerAndIndexedKeysAreDecimalText) {
    ClientData data;
    data.setValue(7, "x");
    EXPECT_EQ(data.value("7"), "x");
    EXPECT_EQ(data.value(7), "x");

    // The index is appended with no separator, so "row" and 12 give "row12", and -1 gives "row-1".
    data.setValue("row", 12, "y");
    EXPECT_EQ(data.value("row12"), "y");
    EXPECT_EQ(data.value("row", 12), "y");
    data.setValue("row", -1, "z");
    EXPECT_EQ(data.value("row-1"), "z");
    data.setValue(-3, "n");
    EXPECT_EQ(data.value("-3"), "n");
}

TEST(ClientData, ConstructorsStoreOneValue) {
    EXPECT_EQ(ClientData("file", "a.png").value("file"), "a.png");
    EXPECT_EQ(ClientData(5, "five").value("5"), "five");
    const ClientData indexed("cell", 3, "c");
    EXPECT_EQ(indexed.value("cell3"), "c");
    EXPECT_EQ(indexed.parameters().size(), 1u);
    EXPECT_TRUE(ClientData().parameters().empty());
}

TEST(ClientData, MissingKeysReadEmptyAndStayMissing) {
    ClientData data("a", "1");
    EXPECT_EQ(data.value("missing"), "");
    EXPECT_EQ(data.value(42), "");
    EXPECT_EQ(data.value("a", 0), "");
    EXPECT_EQ(data.parameters().size(), 1u);
    EXPECT_EQ(data.parameters().count("missing"), 0u);
}

TEST(ClientData, LaterValueReplacesEarlier) {
    ClientData data;
    data.setValue("k", "first");
    data.setValue("k", "second");
    EXPECT_EQ(data.value("k"), "second");
    EXPECT_EQ(data.parameters().size(), 1u);
}

TEST(ClientData, ValuesWrittenThroughTheMap) {
    ClientData data;
    // Values put straight into the map are read back as text: a wide string comes out as its UTF-8
    // bytes, while an int is not text and reads as empty.
    data.parameters()["wide"] = std::wstring(L"\u00B0C");
    data.parameters()["number"] = 5;
    EXPECT_EQ(data.value("wide"),
              "\xC2\xB0"
              "C");
    EXPECT_EQ(data.value("number"), "");
}

TEST(ClientData, IsAWxClientObject) {
    std::unique_ptr<wxClientData> owned(new ClientData("k", "v"));
    EXPECT_EQ(static_cast<ClientData*>(owned.get())->value("k"), "v");
}
