// The project stream: version, stack parameters, then every layer in
// processing order with its id, type code, record and child ids.
#include <exception>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/LayerStack.h"
#include "engine/ProjectStreamIO.h"
#include "foundation/iface.h"

namespace inkwave {

namespace {

// Written first by save. Load refuses any larger number. For a smaller one, load skips the
// parameter block and keeps the stack's current parameters.
constexpr int32_t kProjectVersion = 1;

}  // namespace

void LayerStack::save(std::ostream& out) const {
    writeInt32(out, kProjectVersion);
    // The conversion runs on a copy, so saving leaves m_parameters as they are in memory.
    ParameterMap stored = m_parameters;
    Layer::convertParametersToSave(stored);
    iface::write(out, stored);
    // The layer count comes before the records. Load reads each layer's fields in this same order:
    // id, type, the layer's own record, child count, child ids.
    writeInt32(out, static_cast<int32_t>(m_layers.size()));
    for (const auto& layer : m_layers) {
        writeInt32(out, layer->m_iID);
        writeInt32(out, layer->m_iType);
        layer->save(out);
        writeInt32(out, static_cast<int32_t>(layer->m_children.size()));
        // Children go out as ids only. Load links them after every layer is read, so a child may
        // come later in the stream than its parent.
        for (const auto& child : layer->m_children) writeInt32(out, child->m_iID);
    }
}

bool LayerStack::load(std::istream& in, std::string* why) {
    // Stores the reason only when the caller gave a place for it. It always returns false, so each
    // failure is a single return.
    const auto fail = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    // The one reason used for any read that stops short.
    const char* const cutOff = "the data is cut off";
    // Runs before anything is read, so it happens whether or not the load succeeds.
    clearCache();

    int32_t version = 0;
    if (!readInt32(in, version)) {
        // Some bytes of the version came before the stream ended. That is a truncated stream, not
        // an empty one.
        if (in.gcount() != 0) return fail(cutOff);
        // An empty stream is an empty project; a read error (a folder's, a
        // disk's) is not.
        if (in.bad()) return fail("the file cannot be read");
        m_layers.clear();
        m_layersByID.clear();
        m_bDirty = true;
        return true;
    }
    // A stream that starts with 2, for example, fails with "version 2 is newer than this one".
    if (version > kProjectVersion) return fail("version " + std::to_string(version) + " is newer than this one");

    // Everything is read aside and taken over only when the whole stream is
    // sound, so a damaged file leaves the current project as it was.
    try {
        // Starts from the current parameters, so an older stream without a parameter block keeps
        // them.
        ParameterMap parameters = m_parameters;
        if (version == kProjectVersion) {
            iface::read(in, parameters);
            Layer::convertLoadedParameters(parameters);
        }

        int32_t count = 0;
        if (!readInt32(in, count)) return fail(cutOff);
        if (count < 0) return fail("a negative layer count");

        std::vector<std::shared_ptr<Layer>> layers;
        std::map<int, std::shared_ptr<Layer>> byID;
        std::vector<std::vector<int>> childIDs;
        for (int32_t i = 0; i < count; ++i) {
            int32_t id = 0, type = 0;
            if (!readInt32(in, id) || !readInt32(in, type)) return fail(cutOff);
            const auto failLayer = [&](const char* what) {
                return fail("layer " + std::to_string(i + 1) + " (id " + std::to_string(id) + ", type " +
                            std::to_string(type) + "): " + what);
            };
            int layerID = id;
            // An id of -1 takes the lowest id not yet used in this stream. If ids 0 and 1 are
            // taken it gets 2. A later layer that names 2 explicitly then fails as taken.
            if (id == -1) {
                layerID = 0;
                while (byID.count(layerID)) ++layerID;
            }
            if (byID.count(layerID)) return failLayer("its id is taken");
            // layerID is never -1 here, so createLayer uses it rather than drawing a fresh id.
            std::shared_ptr<Layer> layer = createLayer(type, layerID);
            if (!layer) return failLayer("no such layer type");
            if (!layer->load(in)) return fail(cutOff);
            // The record's own id is compared with the header's raw id, -1 included. The assigned
            // id replaces it only after the check.
            if (layer->m_iID != id || layer->m_iType != type) return failLayer("its settings name another layer");
            layer->m_iID = layerID;

            int32_t children = 0;
            if (!readInt32(in, children)) return fail(cutOff);
            if (children < 0) return failLayer("a negative child count");
            std::vector<int> ids;
            for (int32_t c = 0; c < children; ++c) {
                int32_t childID = 0;
                if (!readInt32(in, childID)) return fail(cutOff);
                ids.push_back(childID);
            }
            layers.push_back(layer);
            // Keyed by the assigned id, which is the id that child lists are matched against.
            byID[layerID] = layer;
            childIDs.push_back(std::move(ids));
        }

        // One level of children, each with exactly one parent: this also
        // rules out a layer under itself and every cycle.
        std::set<int> isChild;
        // Example: if A lists B and C also lists B, the second insert of B fails as a child twice.
        for (size_t i = 0; i < layers.size(); ++i)
            for (int c : childIDs[i]) {
                if (!byID.count(c) || c == layers[i]->m_iID) return fail("a layer lists a missing child or itself");
                if (!isChild.insert(c).second) return fail("a layer that is a child twice");
            }
        // A second pass is needed because whether a layer is a child is known only after every
        // list has been seen.
        for (size_t i = 0; i < layers.size(); ++i)
            if (!childIDs[i].empty() && isChild.count(layers[i]->m_iID)) return fail("a child with children");

        // Links are made only after every check has passed. A failed load returns before any of
        // the new layers are linked.
        for (size_t i = 0; i < layers.size(); ++i)
            for (int c : childIDs[i]) layers[i]->addChild(byID[c]);

        // The swaps commit the new project, and the old contents leave with the locals.
        m_parameters.swap(parameters);
        m_layers.swap(layers);
        m_layersByID.swap(byID);
        m_bDirty = true;
        return true;
    } catch (const std::exception& e) {
        // Any std::exception thrown while reading, creating or loading layers becomes the failure
        // reason.
        return fail(e.what());
    }
}

}  // namespace inkwave
