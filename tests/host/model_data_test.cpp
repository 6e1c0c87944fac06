#define RUBY_DONT_SUBST
#include <ruby.h>

#include "host/model_data.h"
#include "host/ruby_util.h"
#include "host_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace host_test;

namespace {

class ModelDataTest : public testing::Test
{
protected:
    void SetUp() override
    {
        load_standin_api();
        // Closing every model first leaves the new one alone; the value of the assignment is the
        // new model, which becomes m_model.
        m_model = eval("StandinHost.models.each { |m| StandinHost.close_model(m) }; $m = StandinHost.new_model");
    }

    static std::vector<char> random_bytes(size_t n, unsigned seed)
    {
        // A fixed seed makes each test's data the same on every run, and different seeds keep the
        // tests' projects distinct.
        std::mt19937 gen(seed);
        std::vector<char> v(n);
        for (char& c : v)
            c = static_cast<char>(gen());
        return v;
    }

    // Writes and then reads under "Inkwave"; a failure is reported with its reason, and whatever
    // was read is still returned for comparison.
    std::vector<char> round_trip(const std::vector<char>& bytes)
    {
        std::string error;
        EXPECT_TRUE(writeProjectData(m_model, "Inkwave", bytes, error)) << error;
        std::vector<char> back;
        EXPECT_TRUE(readProjectData(m_model, "Inkwave", back, error)) << error;
        return back;
    }

    // The stored data must be refused: empty bytes and a reason.
    void expect_damaged(const std::string& change)
    {
        eval(change);
        // Prefilled with one byte, so the emptiness check shows that a refused read cleared the
        // output rather than leaving it as it was.
        std::vector<char> back{'x'};
        std::string error;
        EXPECT_FALSE(readProjectData(m_model, "Inkwave", back, error)) << change;
        EXPECT_TRUE(back.empty()) << change;
        EXPECT_FALSE(error.empty()) << change;
    }

    unsigned long m_model = rb_nil_value;
};

}  // namespace

// The array holds the byte count and then one integer per three bytes, little-endian within the
// group: bytes 1,2,3 give 1 + 2*256 + 3*65536 = 197121. The expected arrays always have 2 + n/3
// elements: 4 for seven bytes, 4 for six with a trailing 0, and 2 for none.
TEST_F(ModelDataTest, ChunkArraysPackThreeBytesPerInteger)
{
    const char seven[] = {1, 2, 3, 4, 5, 6, 7};
    rb_gv_set("$a", charBufferToArray(7, seven));
    EXPECT_TRUE(eval_bool("$a == [7, 1 + 2*256 + 3*65536, 4 + 5*256 + 6*65536, 7]"));
    rb_gv_set("$a", charBufferToArray(6, seven));
    EXPECT_TRUE(eval_bool("$a == [6, 1 + 2*256 + 3*65536, 4 + 5*256 + 6*65536, 0]"));
    rb_gv_set("$a", charBufferToArray(0, seven));
    EXPECT_TRUE(eval_bool("$a == [0, 0]"));

    // Unpacking writes whole groups, never past the room given.
    char out[12];
    std::fill(std::begin(out), std::end(out), 'z');
    // With room 9, the three groups fill exactly 9 bytes, the seven data bytes and two zero pads,
    // and out[9..11] keep 'z'.
    EXPECT_TRUE(arrayToCharBuffer(eval("[7, 1 + 2*256 + 3*65536, 4 + 5*256 + 6*65536, 7]"), out, 9));
    EXPECT_EQ(std::string(out, 12), std::string("\x01\x02\x03\x04\x05\x06\x07\x00\x00zzz", 12));
    std::fill(std::begin(out), std::end(out), 'z');
    // Room 4 stops writing after four bytes: the first group gives 01 00 00, only the low byte 02
    // of the second fits, and out[4] keeps 'z'.
    EXPECT_TRUE(arrayToCharBuffer(eval("[7, 1, 2, 3]"), out, 4));
    EXPECT_EQ(std::string(out, 5), std::string("\x01\x00\x00\x02z", 5));
    // Refused inputs: an element that is not an integer, 16777216 (one above the largest
    // three-byte value), and a value that is not an array.
    EXPECT_FALSE(arrayToCharBuffer(eval("[3, 'abc']"), out, 12));
    EXPECT_FALSE(arrayToCharBuffer(eval("[3, 16777216]"), out, 12));
    EXPECT_FALSE(arrayToCharBuffer(eval("'not an array'"), out, 12));
}

TEST_F(ModelDataTest, ChunkCount)
{
    // Expected counts at the chunk boundaries: up to and including 10,000,000 bytes one chunk, one
    // byte more two, and 20,000,000 three.
    EXPECT_EQ(projectChunkCount(1), 1u);
    EXPECT_EQ(projectChunkCount(9999999), 1u);
    EXPECT_EQ(projectChunkCount(10000000), 1u);
    EXPECT_EQ(projectChunkCount(10000001), 2u);
    EXPECT_EQ(projectChunkCount(20000000), 3u);
}

TEST_F(ModelDataTest, SmallProjectRoundTripAndLayout)
{
    const std::string text = "a small project, a small project, a small project";
    const std::vector<char> bytes(text.begin(), text.end());
    EXPECT_EQ(round_trip(bytes), bytes);
    // Layout of version 2: buffer_size is the uncompressed length, and compressed_size is the
    // length packed into the chunks.
    const unsigned long dict = getDictionary(m_model, "Inkwave", false);
    EXPECT_EQ(getIntAttribute(dict, "serialization_v"), 2);
    EXPECT_EQ(getUIntAttribute(dict, "buffer_size"), bytes.size());
    const unsigned int compressed = getUIntAttribute(dict, "compressed_size");
    EXPECT_GT(compressed, 0u);
    // Chunk "0" starts with its own byte count, here the whole compressed size, and has 2 + n/3
    // elements as in the packing test; a small project needs no chunk "1".
    EXPECT_EQ(eval_int("$m.attribute_dictionary('Inkwave')['0'][0]"), compressed);
    EXPECT_EQ(eval_int("$m.attribute_dictionary('Inkwave')['0'].length"), 2 + compressed / 3);
    EXPECT_TRUE(eval_bool("$m.attribute_dictionary('Inkwave')['1'].nil?"));
}

TEST_F(ModelDataTest, ProjectLargerThanOneChunkAndAShorterOneAfterItSurviveSaving)
{
    temp_folder_t folder;
    const std::string file = (folder.path() / "model.skp").string();
    // Saves $m to a file, opens that file as a second model, reads its project, and keeps the
    // model in $reopened for the Ruby checks below.
    auto reopened = [&]() {
        eval("$m.save('" + file + "')");
        const unsigned long model = eval("StandinHost.open_model('" + file + "')");
        std::vector<char> back;
        std::string error;
        EXPECT_TRUE(readProjectData(model, "Inkwave", back, error)) << error;
        rb_gv_set("$reopened", model);
        return back;
    };

    // Random bytes do not compress: more than 10,000,000 compressed bytes.
    const std::vector<char> large = random_bytes(10500000, 7);
    EXPECT_EQ(round_trip(large), large);
    EXPECT_GT(eval_int("$m.attribute_dictionary('Inkwave')['compressed_size']"), 10000000);
    // Chunk "0" is full at 10,000,000 bytes, and the rest of the compressed stream goes to chunk
    // "1".
    EXPECT_EQ(eval_int("$m.attribute_dictionary('Inkwave')['0'][0]"), 10000000);
    EXPECT_TRUE(eval_bool("$m.attribute_dictionary('Inkwave')['1'].is_a?(Array)"));
    EXPECT_EQ(reopened(), large);

    // A shorter project afterwards leaves no chunk of the longer one.
    const std::vector<char> small = random_bytes(1000, 8);
    EXPECT_EQ(round_trip(small), small);
    // Writing the small project has to delete chunk "1" of the large one, so only chunk "0" and
    // the three size and version entries remain, in the live model and in the saved copy.
    EXPECT_TRUE(eval_bool("$m.attribute_dictionary('Inkwave')['1'].nil?"));
    EXPECT_EQ(eval_string("$m.attribute_dictionary('Inkwave').keys.sort.join(',')"),
              "0,buffer_size,compressed_size,serialization_v");
    EXPECT_EQ(reopened(), small);
    EXPECT_TRUE(eval_bool("$reopened.attribute_dictionary('Inkwave')['1'].nil?"));
}

TEST_F(ModelDataTest, ProjectSurvivesSavingAndReopeningTheModel)
{
    temp_folder_t folder;
    const std::vector<char> bytes = random_bytes(4000, 9);
    std::string error;
    ASSERT_TRUE(writeProjectData(m_model, "Inkwave", bytes, error));
    const std::string file = (folder.path() / "model.skp").string();
    eval("$m.save('" + file + "')");
    const unsigned long reopened = eval("StandinHost.open_model('" + file + "')");
    std::vector<char> back;
    EXPECT_TRUE(readProjectData(reopened, "Inkwave", back, error)) << error;
    EXPECT_EQ(back, bytes);
}

TEST_F(ModelDataTest, NothingStoredGivesEmptyBytes)
{
    std::vector<char> back{'x'};
    std::string error;
    EXPECT_TRUE(readProjectData(m_model, "Inkwave", back, error));
    EXPECT_TRUE(back.empty());
    // With no dictionary, the read succeeds with no bytes; a buffer_size of 0 also reads as empty
    // whatever compressed_size says.
    eval("d = $m.attribute_dictionary('Inkwave', true); d['buffer_size'] = 0; d['compressed_size'] = 10");
    EXPECT_TRUE(readProjectData(m_model, "Inkwave", back, error));
    EXPECT_TRUE(back.empty());
    // Empty bytes leave what is stored.
    EXPECT_TRUE(writeProjectData(m_model, "Inkwave", {}, error));
    // compressed_size is still the 10 set above, so writing empty bytes returned true without
    // touching the dictionary.
    EXPECT_EQ(eval_int("$m.attribute_dictionary('Inkwave')['compressed_size']"), 10);
}

TEST_F(ModelDataTest, DamagedDataIsRefusedBeforeAnyAllocation)
{
    const std::vector<char> bytes = random_bytes(5000, 10);
    std::string error;
    const std::string dict = "$m.attribute_dictionary('Inkwave')";
    // Each change is evaluated on a freshly written 5000-byte project, and the read must then
    // fail. The changed group at index 5 stays below 16777216, so it passes the range check and
    // only the decompression of the bytes can refuse it.
    const std::string changes[] = {
        // sizes that would allocate gigabytes
        "['buffer_size'] = 2_000_000_000",
        "['buffer_size'] = -5",
        "['buffer_size'] = 2**40",
        "['compressed_size'] = 'many'",
        // chunks that do not hold what the sizes say
        ".delete_key('0')",
        "['0'] = 'not an array'",
        "['0'][1] = 'abc'",
        "['0'][1] = 16777216",
        "['0'][1] = -1",
        // the bytes themselves are damaged
        "['0'][5] = ($m.attribute_dictionary('Inkwave')['0'][5] + 1) % 16777216",
        "['buffer_size'] = 4999",
        // the last group of the stream gone
        "['0'] = " + std::string("$m.attribute_dictionary('Inkwave')['0'][0..-2]"),
        // a short first chunk and a second one: the hole between them is
        // no data, so a gigabyte is not something they could decompress to
        "['compressed_size'] = 10_000_005; " + dict + "['1'] = [3, 1, 2]; " + dict +
            "['buffer_size'] = 1_000_000_000",
    };
    for (const std::string& change : changes) {
        // Rewriting before each change keeps one case's damage from carrying into the next.
        ASSERT_TRUE(writeProjectData(m_model, "Inkwave", bytes, error));
        expect_damaged(dict + change);
    }
}

// What the format lets a reader read is read, as the format reads it; only
// the size bounds and damaged bytes are refused.
TEST_F(ModelDataTest, LenientDataIsReadAsTheFormatReadsIt)
{
    const std::vector<char> bytes = random_bytes(5000, 14);
    const std::string dict = "$m.attribute_dictionary('Inkwave')";
    const struct
    {
        const char* change;
        size_t zeros;  // zero bytes expected after the project
    } cases[] = {
        {"['0'] << 7 << 8", 0},                                   // extra elements
        {"['compressed_size'] += 100", 0},                        // larger than the data
        {"['0'][0] = 3", 0},                                      // element 0 is not read
        {"['1'] = [3, 1, 2]", 0},                                 // a chunk beyond the count
        {"['serialization_v'] = 1", 0},                           // version 1 counts its chunks alike here
        {"['buffer_size'] += 10", 10},                            // larger than what decompresses
        {"['compressed_size'] = 10_000_000 + 5", 0},              // counts two chunks; "1" is missing
        {"['compressed_size'] = 2_000_000_000", 0},               // allocates only what the chunks fill
    };
    // Each case starts from a fresh write, and the read must give the project followed by c.zeros
    // zero bytes: buffer_size raised by 10 gives 5010 bytes whose last ten are zero.
    for (const auto& c : cases) {
        std::string error;
        ASSERT_TRUE(writeProjectData(m_model, "Inkwave", bytes, error));
        eval(dict + c.change);
        std::vector<char> back;
        EXPECT_TRUE(readProjectData(m_model, "Inkwave", back, error)) << c.change << ": " << error;
        std::vector<char> expected = bytes;
        expected.resize(bytes.size() + c.zeros, 0);
        EXPECT_EQ(back, expected) << c.change;
    }
}

TEST_F(ModelDataTest, DictionaryHelpers)
{
    EXPECT_TRUE(rb_is_nil(getDictionary(m_model, "Other", false)));
    EXPECT_FALSE(rb_is_nil(getDictionary(m_model, "Other", true)));
    // The overload without a model finds the dictionary just created on $m.
    EXPECT_FALSE(rb_is_nil(getDictionary("Other", false)));
    deleteDictionary(m_model, "Other");
    EXPECT_TRUE(rb_is_nil(getDictionary(m_model, "Other", false)));

    // The stored 0xFFFFFFFF reads back with all 64 bits set, so n cast to long long is -1.
    EXPECT_TRUE(setDictAttr(m_model, "Other", "n", 0xFFFFFFFFull));
    unsigned long long n = 0;
    EXPECT_TRUE(getDictAttr(m_model, "Other", "n", n));
    EXPECT_EQ(static_cast<long long>(n), -1);
    EXPECT_FALSE(getDictAttr(m_model, "Other", "missing", n));
    setDictionaryAttribute(m_model, "Other", "t", rb_utf8("text"));
    std::string t;
    EXPECT_TRUE(getDictionaryAttribute(m_model, "Other", "t", t));
    EXPECT_EQ(t, "text");
    EXPECT_FALSE(getDictionaryAttribute(m_model, "Other", "missing", t));
    // A missing integer attribute reads as 0.
    EXPECT_EQ(getIntAttribute(getDictionary(m_model, "Other", false), "missing"), 0);
}

// A host that refuses one entry of a new project (by raising, or by keeping
// something else) makes the save fail, and the project stored before stays
// readable, entry for entry.
TEST_F(ModelDataTest, RefusedEntryFailsTheSaveAndKeepsTheProjectStoredBefore)
{
    const std::vector<char> stored = random_bytes(3000, 11);
    // Larger than one chunk, so that the new project has chunks "0" and "1".
    const std::vector<char> next = random_bytes(10100000, 12);
    const std::string dict = "$m.attribute_dictionary('Inkwave')";
    const struct
    {
        const char* key;
        const char* how;  // Ruby body of the refusing []=
    } refusals[] = {
        {"serialization_v", "raise 'refused'"},
        {"buffer_size", "raise 'refused'"},
        {"compressed_size", "raise 'refused'"},
        {"0", "raise 'refused'"},
        {"1", "raise 'refused'"},
        {"buffer_size", "value"},       // answers, keeps nothing
        {"compressed_size", "value"},
        {"1", "value"},
    };
    // For each refusal: write the old project, add an unrelated "extra" entry, snapshot every key
    // and value, then patch []= so that the chosen key either raises or returns without storing.
    // The write must fail and name the key. Once []= is restored, the dictionary must equal the
    // snapshot and still read as the old project.
    for (const auto& r : refusals) {
        std::string error;
        ASSERT_TRUE(writeProjectData(m_model, "Inkwave", stored, error)) << error;
        eval(dict + ".store_raw('extra', 'kept too')");
        // dup gives the snapshot its own value objects, apart from the stored ones.
        eval("$before = " + dict + ".keys.map { |k| [k, " + dict + "[k].dup] }.to_h");
        eval(std::string("Sketchup::AttributeDictionary.class_eval do\n"
                         "  alias_method :original_assign, :[]= unless method_defined?(:original_assign)\n"
                         "  def []=(key, value)\n"
                         "    return(") + r.how + ") if key.to_s == '" + r.key + "'\n"
             "    original_assign(key, value)\n"
             "  end\n"
             "end");
        error.clear();
        EXPECT_FALSE(writeProjectData(m_model, "Inkwave", next, error)) << r.key << " " << r.how;
        EXPECT_NE(error.find(r.key), std::string::npos) << error;
        eval("Sketchup::AttributeDictionary.class_eval { alias_method :[]=, :original_assign }");
        EXPECT_TRUE(eval_bool("$before == " + dict + ".keys.map { |k| [k, " + dict + "[k]] }.to_h"))
            << r.key << " " << r.how;
        std::vector<char> back;
        EXPECT_TRUE(readProjectData(m_model, "Inkwave", back, error)) << error;
        EXPECT_EQ(back, stored) << r.key << " " << r.how;
    }

    // A model without a project before keeps none.
    eval("$m.attribute_dictionaries.delete('Inkwave')");
    eval("Sketchup::AttributeDictionary.class_eval do\n"
         "  def []=(key, value); raise 'refused' if key.to_s == '0'; original_assign(key, value); end\n"
         "end");
    std::string error;
    EXPECT_FALSE(writeProjectData(m_model, "Inkwave", stored, error));
    eval("Sketchup::AttributeDictionary.class_eval { alias_method :[]=, :original_assign }");
    EXPECT_TRUE(eval_bool("$m.attribute_dictionary('Inkwave').nil?"));
}

TEST_F(ModelDataTest, CopyDictionaryKeepsEveryEntry)
{
    const std::vector<char> bytes = random_bytes(2000, 13);
    std::string error;
    ASSERT_TRUE(writeProjectData(m_model, "Inkwave", bytes, error));
    // The copy under "Kept" reads back as the same project, so every chunk and size entry was
    // copied.
    ASSERT_TRUE(copyDictionary(m_model, "Inkwave", "Kept", error)) << error;
    std::vector<char> back;
    EXPECT_TRUE(readProjectData(m_model, "Kept", back, error)) << error;
    EXPECT_EQ(back, bytes);
}
