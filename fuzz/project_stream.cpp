// Loads arbitrary bytes as a project stream into a stack that already holds
// a project. A refused stream must leave that project exactly as it was; an
// accepted one must save and load again to the same bytes and stand up to
// the editor's structural edits.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/LayerStack.h"

using inkwave::LayerStack;

namespace {

std::string saved(const LayerStack& stack) {
    std::ostringstream out;
    stack.save(out);
    return out.str();
}

bool load(LayerStack& stack, const std::string& bytes) {
    std::istringstream in(bytes);
    return stack.load(in);
}

// The stack's ordering invariant: each root followed by its children.
void checkOrder(const LayerStack& stack) {
    size_t i = 0;
    while (i < stack.m_layers.size()) {
        const auto& root = stack.m_layers[i++];
        for (const auto& child : root->m_children) {
            if (i >= stack.m_layers.size() || stack.m_layers[i] != child) std::abort();
            ++i;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    LayerStack stack;
    stack.appendLayer(15);  // a colour image layer
    stack.appendLayer(16);  // with a radial mask under it
    stack.appendLayer(1);
    const std::string before = saved(stack);

    if (!load(stack, bytes)) {
        if (saved(stack) != before) std::abort();
        return 0;
    }

    const std::string once = saved(stack);
    LayerStack again;
    if (!load(again, once) || saved(again) != once) std::abort();

    // Edits over whatever hierarchy the stream described.
    for (int i = 0; i < static_cast<int>(stack.m_layers.size()) && i < 8; ++i) {
        const int id = stack.m_layers[static_cast<size_t>(i)]->m_iID;
        stack.moveLayerDown(id);
        stack.moveLayerUp(id);
    }
    stack.fixHierarchy();
    stack.appendLayer(17);
    checkOrder(stack);
    if (!stack.m_layers.empty()) stack.eraseLayer(stack.m_layers.front()->m_iID);
    stack.fixHierarchy();
    checkOrder(stack);
    return 0;
}
