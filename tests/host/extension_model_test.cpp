// The product's model record: the project bytes it stores and reads, and the
// batch callback protocol on the timer tick.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
#include "host/ExtensionModel.h"
#include "host/ruby_util.h"
#include "host_test_support.h"

using namespace host_test;

namespace {

class ExtensionModelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        load_standin_api();
        eval("StandinHost.models.each { |m| StandinHost.close_model(m) }; $m = StandinHost.new_model");
        m_extension = std::make_unique<Extension>();
        m_record = std::make_unique<ExtensionModel>(m_extension.get());
        eval("$calls = []");
    }

    // A callback that records its calls and answers `answer`.
    void setCallback(const std::string& answer)
    {
        m_record->m_batchCallback = eval("$callback = lambda { |p, d| $calls << [p, d]; " + answer + " }");
        m_record->m_batchData = eval("$data = 'data'");
    }

    std::unique_ptr<Extension> m_extension;
    std::unique_ptr<ExtensionModel> m_record;
};

TEST_F(ExtensionModelTest, ProjectBytesRoundTripAndDamagedBytesLeaveAnEmptyStack)
{
    m_record->m_layerStack->appendLayer(1);
    m_record->m_layerStack->appendLayer(8);
    std::vector<char> bytes;
    m_record->get_file_data(bytes);
    ASSERT_FALSE(bytes.empty());

    ExtensionModel other(m_extension.get());
    other.set_file_data(bytes);
    ASSERT_EQ(other.m_layerStack->m_layers.size(), 2u);
    EXPECT_EQ(other.m_layerStack->m_layers[1]->m_iType, 8);

    std::vector<char> damaged(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    other.set_file_data(damaged);
    EXPECT_TRUE(other.m_layerStack->m_layers.empty());
    other.set_file_data(std::vector<char>(64, '\xff'));
    EXPECT_TRUE(other.m_layerStack->m_layers.empty());
    other.set_file_data(std::vector<char>());
    EXPECT_TRUE(other.m_layerStack->m_layers.empty());
}

TEST_F(ExtensionModelTest, CallbackHearsProgressUntilTheRunHasFinished)
{
    inkwave::LayerProcessor& p = *m_record->m_layerProcessor;
    setCallback("true");
    p.m_iState = inkwave::Started;
    p.m_iTotalSteps = 4;
    p.m_iStepsDone = 1;
    m_record->on_timer();
    // All steps done, but the host is still being put back: not 1 yet.
    p.m_iState = inkwave::Restoring;
    p.m_iStepsDone = 4;
    m_record->on_timer();
    p.m_iState = inkwave::Finished;
    m_record->on_timer();
    m_record->on_timer();
    EXPECT_EQ(eval_int("$calls.length"), 3);
    EXPECT_TRUE(eval_bool("$calls.all? { |_, d| d == 'data' }"));
    EXPECT_TRUE(eval_bool("$calls[0][0] == 0.25 && $calls[1][0] > 0.99 && $calls[1][0] < 1.0 && $calls[2][0] == 1.0"));
    EXPECT_TRUE(rb_is_nil(m_record->m_batchCallback));
}

TEST_F(ExtensionModelTest, CallbackThatDoesNotAnswerTrueStopsTheRunAndHearsTheFailure)
{
    inkwave::LayerProcessor& p = *m_record->m_layerProcessor;
    setCallback("nil");
    p.m_iState = inkwave::Started;
    p.m_iTotalSteps = 4;
    p.m_iStepsDone = 1;
    m_record->on_timer();
    EXPECT_EQ(p.getState(), inkwave::Finished);
    EXPECT_TRUE(p.runFailed());
    EXPECT_EQ(eval_string("$calls.inspect"), "[[0.25, \"data\"], [-1.0, \"data\"]]");
    EXPECT_TRUE(rb_is_nil(m_record->m_batchCallback));
    m_record->on_timer();
    EXPECT_EQ(eval_int("$calls.length"), 2);
}

TEST_F(ExtensionModelTest, FailedRunEndsTheProtocolAtOnce)
{
    inkwave::LayerProcessor& p = *m_record->m_layerProcessor;
    setCallback("true");
    p.m_iState = inkwave::Restoring;
    p.m_bRunFailed = true;
    m_record->on_timer();
    EXPECT_EQ(eval_string("$calls.inspect"), "[[-1.0, \"data\"]]");
    EXPECT_TRUE(rb_is_nil(m_record->m_batchCallback));
}

TEST_F(ExtensionModelTest, CallbackThatRaisesIsTreatedAsAStop)
{
    inkwave::LayerProcessor& p = *m_record->m_layerProcessor;
    m_record->m_batchCallback = eval("lambda { |p, d| $calls << p; raise 'boom' }");
    p.m_iState = inkwave::Started;
    p.m_iTotalSteps = 2;
    p.m_iStepsDone = 0;
    m_record->on_timer();
    EXPECT_EQ(eval_string("$calls.inspect"), "[0.0, -1.0]");
    EXPECT_TRUE(rb_is_nil(m_record->m_batchCallback));
}

}  // namespace
