#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Layer.h"
#include "foundation/ParameterMap.h"

namespace inkwave {

// The layers of one picture project in processing order (each root followed
// by its children), their ids, the project's own parameters and the dirty
// flag. Every structural edit goes through the stack so that the hierarchy
// rules and the invalidation of cached results stay consistent.
class LayerStack {
public:
    LayerStack();

    // Factory: a new layer of the type code (1 to 21), not added to the
    // stack; id -1 takes the smallest free id. Empty for an unknown code.
    std::shared_ptr<Layer> createLayer(int type, int id);
    // The layer types register their classes by type code when the program
    // loads (layers/LayerTypeRegistry.cpp); a later registration of a code
    // replaces the earlier one.
    typedef std::function<std::shared_ptr<Layer>(int id)> LayerCreator;
    static void registerLayerType(int type, LayerCreator create);
    // Layer types supplied from outside the registered set (tools, tests):
    // the factory asks this function first for codes 1 to 21 and builds the
    // registered class when it answers empty. An empty function removes it.
    typedef std::function<std::shared_ptr<Layer>(int type, int id)> LayerFactory;
    static void setLayerFactory(LayerFactory factory);
    int getUniqueLayerID() const;
    std::shared_ptr<Layer> appendLayer(int type, int id = -1);
    std::shared_ptr<Layer> insertLayer(int type, int afterId);
    void eraseLayer(int id);
    bool moveLayerUp(int id);
    bool moveLayerDown(int id);
    // Stores a layer's parameters and drops the cached results they make
    // stale; false when only parameters no picture reads changed (a rename),
    // which keeps every cached result.
    bool setLayerParameters(int id, const ParameterMap& parameters);
    bool fixHierarchy();
    void repositionChildren();
    void clearNextCache(const std::shared_ptr<Layer>& layer, bool includeSelf);
    void clearCache();
    // The host's view changed: every cached result goes, and interactive
    // runs keep no results until the next edit of a layer (clearNextCache).
    // While the view moves each run comes from a new view, and a kept
    // result would cost a copy of the picture per layer for nothing; after
    // an edit, results are kept again, so that later edits start from the
    // layers before the one edited.
    void viewChanged();
    bool keepsResults() const { return m_bKeepResults; }
    void setParameters(const ParameterMap& parameters);
    const ParameterMap& getParameters() const { return m_parameters; }
    std::shared_ptr<Layer> getLayer(int position) const;
    std::shared_ptr<Layer> getLayerByID(int id) const;
    void makeDirty(bool dirty) { m_bDirty = dirty; }
    void clear();

    int getRequiredSteps() const;
    bool multiPass() const;
    bool hasStyleLayers() const;
    bool hasUmbrafold() const;
    bool canModifyViewPosition() const;

    // The project stream (".ikw" files, presets, project data in the model).
    void save(std::ostream& out) const;
    // False, with the stack as it was (only the cached results dropped), for
    // a newer version and for data that is cut off or inconsistent; `why`,
    // when given, then tells which.
    bool load(std::istream& in, std::string* why = nullptr);

    ParameterMap m_parameters;
    std::vector<std::shared_ptr<Layer>> m_layers;
    std::map<int, std::shared_ptr<Layer>> m_layersByID;
    bool m_bDirty;

private:
    bool m_bKeepResults = true;
    static bool hasLiveParent(const Layer& layer) { return !layer.m_parent.expired(); }
    int positionOf(const std::shared_ptr<Layer>& layer) const;
};

}  // namespace inkwave
