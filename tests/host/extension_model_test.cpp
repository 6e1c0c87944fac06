// The product's model record: the project bytes it stores and reads, and the
// batch callback protocol on the timer tick.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
#include "host/ExtensionModel.h"
#include "host/InkwaveTool.h"
#include "host/InkwaveToolInstance.h"
#include "host/model_data.h"
#include "host/ruby_util.h"
#include "host_test_support.h"
#include "support/PeakResident.h"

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
        m_extension->m_module = eval("InkwaveEx = Module.new unless defined?(InkwaveEx); InkwaveEx");
        m_record = std::make_unique<ExtensionModel>(m_extension.get());
        eval("$calls = []");
        // The product tool is active, as in a batch render.
        m_tool = std::make_unique<InkwaveTool>();
        m_toolInstance = std::make_unique<InkwaveToolInstance>(m_tool.get(), m_record.get());
        m_toolInstance->m_active = true;
        m_record->m_active_tool = m_toolInstance.get();
    }
    void TearDown() override
    {
        m_record->m_active_tool = nullptr;
        m_toolInstance.reset();
    }

    // A callback that records its calls and answers `answer`.
    void setCallback(const std::string& answer)
    {
        m_record->m_batchCallback = eval("$callback = lambda { |p, d| $calls << [p, d]; " + answer + " }");
        m_record->m_batchData = eval("$data = 'data'");
    }

    std::unique_ptr<Extension> m_extension;
    std::unique_ptr<ExtensionModel> m_record;
    std::unique_ptr<InkwaveTool> m_tool;
    std::unique_ptr<InkwaveToolInstance> m_toolInstance;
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

// A stored project that cannot be read stays in the model as it is until the
// user changes the project; then it is first kept in a dictionary of its own,
// and the user is told once.
TEST_F(ExtensionModelTest, UnreadableStoredProjectIsKeptUntilTheUserChangesTheProject)
{
    temp_folder_t folder;
    m_extension->m_log_file = (folder.path() / "log.txt").string();
    const std::string dict = "$m.attribute_dictionary('Inkwave')";
    const std::string entries = dict + ".keys.sort.map { |k| [k, " + dict + "[k]] }";
    // Damaged data, and a stream of a newer version that this one cannot load.
    std::vector<char> newer;
    {
        ExtensionModel other(m_extension.get());
        other.m_layerStack->appendLayer(1);
        other.get_file_data(newer);
        newer[0] = 9;  // stream version
    }
    const std::string damage[] = {"d = " + dict + "; d['0'] = d['0'].map { |v| v ^ 0x5a5a5a }", ""};
    for (const std::string& change : damage) {
        eval("if (d = $m.attribute_dictionaries) then d.delete('Inkwave'); d.delete('Inkwave_unreadable') end");
        std::string error;
        ASSERT_TRUE(writeProjectData(m_record->sketchup_model(), "Inkwave", newer, error)) << error;
        if (!change.empty()) eval(change);
        eval("$stored = " + entries);
        eval("StandinHost.status_history.clear");
        std::filesystem::remove(m_extension->m_log_file);

        ExtensionModel record(m_extension.get());
        record.read_file();
        EXPECT_TRUE(record.m_layerStack->m_layers.empty());
        // Saving without a change of the user's leaves the entries alone.
        EXPECT_TRUE(record.write_file());
        EXPECT_TRUE(eval_bool("$stored == " + entries)) << change;
        EXPECT_TRUE(eval_bool("$m.attribute_dictionary('Inkwave_unreadable').nil?"));

        // The user's change: the unread entries move aside first.
        record.m_layerStack->appendLayer(8);
        EXPECT_TRUE(record.write_file());
        EXPECT_TRUE(eval_bool("$stored == $m.attribute_dictionary('Inkwave_unreadable').keys.sort.map { |k| "
                              "[k, $m.attribute_dictionary('Inkwave_unreadable')[k]] }"))
            << change;
        std::vector<char> back;
        EXPECT_TRUE(readProjectData(record.sketchup_model(), "Inkwave", back, error)) << error;
        ExtensionModel reread(m_extension.get());
        reread.set_file_data(back);
        ASSERT_EQ(reread.m_layerStack->m_layers.size(), 1u);
        EXPECT_EQ(reread.m_layerStack->m_layers[0]->m_iType, 8);
        // Told once, in the status text and the log.
        EXPECT_EQ(eval_int("StandinHost.status_history.count { |t| t.include?('Inkwave_unreadable') }"), 1);
        record.m_layerStack->appendLayer(1);
        EXPECT_TRUE(record.write_file());
        EXPECT_EQ(eval_int("StandinHost.status_history.count { |t| t.include?('Inkwave_unreadable') }"), 1);
        const std::string log = read_file(m_extension->m_log_file);
        EXPECT_NE(log.find("Inkwave_unreadable"), std::string::npos);
        EXPECT_EQ(log.find("Inkwave_unreadable"), log.rfind("Inkwave_unreadable"));
    }
}

// A large stored project is read with one copy of its bytes (plus the
// compressed ones), not three.
TEST_F(ExtensionModelTest, StoredProjectLoadsWithOneCopyOfItsBytes)
{
    const size_t size = size_t(192) << 20;
    {
        std::vector<char> zeros(size, 0);  // compresses to almost nothing
        std::string error;
        ASSERT_TRUE(writeProjectData(m_record->sketchup_model(), "Inkwave", zeros, error)) << error;
    }
    const long before = test_support::peakResidentKb(true);
    ASSERT_GT(before, 0);
    m_record->read_file();
    const long grown = test_support::peakResidentKb(false) - before;
    EXPECT_LT(grown, static_cast<long>(size / 1024 * 3 / 2)) << "peak grew by " << grown << " kB";
}

}  // namespace
