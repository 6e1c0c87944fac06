// A project read that gives nothing is an empty project only when the file
// was empty: a read error (a folder opened as a file) is a refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "TestLayers.h"
#include "engine/LayerStack.h"

using namespace inkwave;
using namespace inkwave::testing_layers;
namespace fs = std::filesystem;

TEST(ProjectReadError, AReadErrorIsRefusedAndTheStackStays)
{
    UseTestLayers testLayers;
    LayerStack stack;
    stack.appendLayer(kImage);
    stack.appendLayer(kImage);

    const fs::path folder = fs::temp_directory_path() / ("inkwave-project-folder-" + std::to_string(::getpid()) +
                                                         ".ikw");
    fs::create_directories(folder);
    // The standard library opens a folder for reading; its read fails.
    std::ifstream in(folder, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::string why;
    EXPECT_FALSE(stack.load(in, &why));
    EXPECT_EQ(why, "the file cannot be read");
    EXPECT_EQ(stack.m_layers.size(), 2u);
    fs::remove_all(folder);

    // An empty stream is still an empty project.
    std::istringstream empty;
    EXPECT_TRUE(stack.load(empty, &why));
    EXPECT_TRUE(stack.m_layers.empty());
}
