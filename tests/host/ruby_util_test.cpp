#define RUBY_DONT_SUBST
#include <ruby.h>

#include "host/ruby_util.h"
#include "host_test_support.h"

#include <gtest/gtest.h>

using namespace host_test;

namespace {

class RubyUtilTest : public testing::Test
{
protected:
    void SetUp() override
    {
        load_standin_api();
        eval("StandinHost.models.each { |m| StandinHost.close_model(m) }; $m = StandinHost.new_model");
    }
};

// Set by the local's destructor and reset before each call, it shows that the local was gone when
// the call returned to Ruby.
bool g_local_destroyed = false;

struct local_with_destructor_t
{
    ~local_with_destructor_t() { g_local_destroyed = true; }
};

// A module function as the system writes them: C++ locals inside rb_guard.
VALUE guarded_function(VALUE, VALUE what)
{
    // Kind 1 becomes a Ruby TypeError with the given text; kind 2's std::runtime_error raises
    // nothing, and the call returns false, as the test checks; any other kind returns true.
    return rb_guard("guarded_function", [&]() -> unsigned long {
        local_with_destructor_t local;
        const long kind = FIX2LONG(what);
        if (kind == 1)
            throw ruby_error(ruby_error::type_error, "Expected string for something");
        if (kind == 2)
            throw std::runtime_error("a failure inside");
        return rb_true_value;
    });
}

}  // namespace

TEST_F(RubyUtilTest, ProtectedCallsTurnRubyErrorsIntoNil)
{
    eval("class BoomObject; def boom(*a); raise ArgumentError, 'bang'; end; end; $boom = BoomObject.new");
    bool raised = false;
    // A raising method gives nil, sets raised, and leaves "ArgumentError: bang" in the last error
    // text.
    const unsigned long r = rb_pcallv(eval("$boom"), rb_method_id("boom"), 0, nullptr, &raised);
    EXPECT_TRUE(raised);
    EXPECT_TRUE(rb_is_nil(r));
    EXPECT_NE(rb_last_error().find("ArgumentError: bang"), std::string::npos);
    // A missing method is an error of the same kind, not a crash.
    EXPECT_TRUE(rb_is_nil(rb_pcall(eval("42"), "no_such_method")));
    EXPECT_FALSE(rb_eval_protected("raise 'x'"));
    EXPECT_TRUE(rb_is_nil(rb_const_protected(0, "NoSuchConstantHere")));
    EXPECT_TRUE(rb_is_nil(rb_cvar_protected(eval("Object"), "@@no_such_variable")));
}

TEST_F(RubyUtilTest, GuardRaisesOnlyAfterTheLocalsAreGone)
{
    rb_define_global_function("guarded_function", guarded_function, 1);
    g_local_destroyed = false;
    EXPECT_EQ(eval_error("guarded_function(1)"), "TypeError: Expected string for something");
    EXPECT_TRUE(g_local_destroyed);

    g_local_destroyed = false;
    EXPECT_EQ(eval_error("$r = guarded_function(2)"), "");
    EXPECT_TRUE(g_local_destroyed);
    EXPECT_TRUE(eval_bool("$r == false"));
    EXPECT_TRUE(eval_bool("guarded_function(0) == true"));
}

TEST_F(RubyUtilTest, ConversionsNeverRaise)
{
    long long n = 0;
    // 2**40 and -(2**63) fit in long long; 2**63 is one above the maximum and is refused, as are a
    // string and nil, which are not converted.
    EXPECT_TRUE(rb_to_long_long(eval("2**40"), n));
    EXPECT_EQ(n, 1LL << 40);
    EXPECT_TRUE(rb_to_long_long(eval("-(2**63)"), n));
    EXPECT_EQ(n, std::numeric_limits<long long>::min());
    EXPECT_FALSE(rb_to_long_long(eval("2**63"), n));
    EXPECT_FALSE(rb_to_long_long(eval("2**100"), n));
    EXPECT_FALSE(rb_to_long_long(eval("'12'"), n));
    EXPECT_FALSE(rb_to_long_long(eval("nil"), n));
    double d = 0;
    EXPECT_TRUE(rb_to_double(eval("2.5"), d));
    EXPECT_EQ(d, 2.5);
    EXPECT_FALSE(rb_to_double(eval(":x"), d));
    std::string s = "kept";
    // A failed conversion leaves the output as it was.
    EXPECT_FALSE(rb_to_std_string(eval("12"), s));
    EXPECT_EQ(s, "kept");
}

TEST_F(RubyUtilTest, ModelGuidAndPath)
{
    EXPECT_EQ(getActiveModelGUID(), eval_string("$m.guid"));
    EXPECT_EQ(getModelGUID(rb_nil_value), "");

    // A model never saved: true with an empty path and folder.
    std::filesystem::path p = "untouched";
    EXPECT_TRUE(getActiveModelPath(p));
    EXPECT_TRUE(p.empty());
    std::filesystem::path folder = "untouched";
    EXPECT_TRUE(getActiveModelFolder(folder));
    EXPECT_TRUE(folder.empty());

    // The backslashes of the stored path come out as forward slashes, and the folder keeps its
    // trailing slash.
    eval("$m.instance_variable_set(:@path, 'C:\\\\Users\\\\me\\\\house.skp')");
    EXPECT_TRUE(getActiveModelPath(p));
    EXPECT_EQ(p.generic_string(), "C:/Users/me/house.skp");
    EXPECT_TRUE(getActiveModelFolder(folder));
    EXPECT_EQ(folder.generic_string(), "C:/Users/me/");

    // Bytes that are not UTF-8 are dropped.
    eval("$m.instance_variable_set(:@path, \"/a\\xFFb/c\\xC3.skp\".b)");
    EXPECT_TRUE(getActiveModelPath(p));
    EXPECT_EQ(p.generic_string(), "/ab/c.skp");
    EXPECT_EQ(drop_invalid_utf8("h\xC3\xA9\xE2\x82"), "h\xC3\xA9");

    // No active model: false and the output untouched.
    eval("StandinHost.close_model($m)");
    std::filesystem::path none = "untouched";
    EXPECT_FALSE(getActiveModelPath(none));
    EXPECT_FALSE(getActiveModelFolder(none));
    EXPECT_EQ(none, "untouched");
    EXPECT_EQ(getActiveModelGUID(), "");
}

TEST_F(RubyUtilTest, PageTimes)
{
    eval("o = $m.options; o['PageOptions']['TransitionTime'] = 5.0; o['SlideshowOptions']['SlideTime'] = 7.0\n"
         "p0 = $m.pages.add('A'); p0.delay_time = 2; p0.transition_time = 1\n"
         "p1 = $m.pages.add('B'); p1.delay_time = 3; p1.transition_time = 1\n");
    // With false, page 1 follows A's transition 1 and delay 2, giving 3; with true, the page's own
    // delay is added, so 0 + 2 for A and 3 + 3 for B. Indices outside the page list give -1.
    EXPECT_FLOAT_EQ(getPageTime(0, false), 0.0f);
    EXPECT_FLOAT_EQ(getPageTime(1, false), 3.0f);
    EXPECT_FLOAT_EQ(getPageTime(0, true), 2.0f);
    EXPECT_FLOAT_EQ(getPageTime(1, true), 6.0f);
    EXPECT_FLOAT_EQ(getPageTime(2, false), -1.0f);
    EXPECT_FLOAT_EQ(getPageTime(-1, false), -1.0f);

    // Negative times take the defaults; a page in parentheses is skipped.
    eval("$m.pages[0].delay_time = -1; $m.pages[0].transition_time = -1");
    // A's negative times take the model's defaults, TransitionTime 5 and SlideTime 7, so page 1
    // starts at 5 + 7 = 12.
    EXPECT_FLOAT_EQ(getPageTime(1, false), 12.0f);
    eval("$m.pages[0].include_in_animation = false");  // label "(A)"
    // A page left out of the animation adds nothing, so B starts at 0, and true gives only B's own
    // delay of 3.
    EXPECT_FLOAT_EQ(getPageTime(1, false), 0.0f);
    EXPECT_FLOAT_EQ(getPageTime(1, true), 3.0f);
    // A one-character "(" label is counted.
    eval("$m.pages[0].include_in_animation = true; $m.pages[0].name = '('");
    EXPECT_FLOAT_EQ(getPageTime(1, false), 12.0f);
}

TEST_F(RubyUtilTest, StringsCarryTheirEncoding)
{
    // "h\xC3\xA9" is three bytes but two characters once tagged UTF-8, and rb_utf8 makes the five
    // bytes of "\xC3\xA9t\xC3\xA9" three characters.
    const unsigned long s = rb_enc_str_new_2("h\xC3\xA9", "UTF-8");
    rb_gv_set("$s", s);
    EXPECT_EQ(eval_string("$s.encoding.name"), "UTF-8");
    EXPECT_EQ(eval_int("$s.length"), 2);
    rb_gv_set("$u", rb_utf8("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(eval_int("$u.length"), 3);
}
