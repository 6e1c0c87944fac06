// The framework's record of one open host model: observers, tool instances,
// path and layer-visibility tracking, project data stored in the document.
// The product derives its own record from it. Ruby values are unsigned long.
#pragma once

#include "host/SketchUpExtension.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class SketchUpToolInstance;

class SketchUpExtensionModel
{
public:
    explicit SketchUpExtensionModel(SketchUpExtension* extension);
    virtual ~SketchUpExtensionModel();

    SketchUpExtensionModel(const SketchUpExtensionModel&) = delete;
    SketchUpExtensionModel& operator=(const SketchUpExtensionModel&) = delete;

    // Hooks, empty here.
    virtual void init();
    virtual void cleanup();
    virtual void on_pre_save_model(unsigned long model);
    virtual void on_save_model(unsigned long model);
    virtual void on_delete_model(unsigned long model);
    virtual void on_active_path_changed(unsigned long model);
    virtual void on_erase_all(unsigned long model);
    virtual void on_explode(unsigned long model);
    virtual void on_transaction_abort(unsigned long model);
    virtual void on_transaction_commit(unsigned long model);
    virtual void on_transaction_empty(unsigned long model);
    virtual void on_transaction_redo(unsigned long model);
    virtual void on_transaction_start(unsigned long model);
    virtual void on_transaction_undo(unsigned long model);
    virtual void on_element_added(unsigned long entities, unsigned long entity);
    virtual void on_element_modified(unsigned long entities, unsigned long entity);
    virtual void on_element_removed(unsigned long entities, unsigned long entity_id);
    virtual void on_active_section_plane_changed(unsigned long entities);
    virtual void on_layer_changed(unsigned long layers, unsigned long layer);
    virtual void on_material_change(unsigned long materials, unsigned long material);
    virtual void on_material_remove(unsigned long materials, unsigned long material);
    virtual void on_shadow_info_changed(unsigned long shadow_info, unsigned long type);
    virtual void on_rendering_options_changed(unsigned long rendering_options, unsigned long type);
    virtual void on_active_tool_changed(unsigned long tools, unsigned long tool_name, unsigned long tool_id);
    virtual void on_tool_state_changed(unsigned long tools, unsigned long tool_name, unsigned long tool_id,
                                       unsigned long tool_state);
    virtual void on_view_changed(unsigned long view);
    virtual void on_timer();
    virtual void on_model_path_changed();
    // The project bytes read from the document (empty when there are none or
    // the stored data is damaged).
    virtual void set_file_data(const std::vector<char>& bytes);
    // Appends the project bytes to store in the document.
    virtual void get_file_data(std::vector<char>& bytes);

    // Same-named members of the notifications: call the hook, answer true.
    unsigned long preSaveModel(unsigned long self, unsigned long model);
    unsigned long saveModel(unsigned long self, unsigned long model);
    unsigned long deleteModel(unsigned long self, unsigned long model);
    unsigned long eraseAll(unsigned long self, unsigned long model);
    unsigned long explode(unsigned long self, unsigned long model);
    unsigned long transactionAbort(unsigned long self, unsigned long model);
    unsigned long transactionCommit(unsigned long self, unsigned long model);
    unsigned long transactionEmpty(unsigned long self, unsigned long model);
    unsigned long transactionRedo(unsigned long self, unsigned long model);
    unsigned long transactionStart(unsigned long self, unsigned long model);
    unsigned long transactionUndo(unsigned long self, unsigned long model);
    unsigned long activePathChanged(unsigned long self, unsigned long model);
    unsigned long elementAdded(unsigned long self, unsigned long entities, unsigned long entity);
    unsigned long elementModified(unsigned long self, unsigned long entities, unsigned long entity);
    unsigned long elementRemoved(unsigned long self, unsigned long entities, unsigned long entity_id);
    unsigned long activeSectionPlaneChanged(unsigned long self, unsigned long entities);
    unsigned long layerChanged(unsigned long self, unsigned long layers, unsigned long layer);
    unsigned long materialChange(unsigned long self, unsigned long materials, unsigned long material);
    unsigned long materialRemove(unsigned long self, unsigned long materials, unsigned long material);
    unsigned long shadowInfoChanged(unsigned long self, unsigned long shadow_info, unsigned long type);
    unsigned long renderingOptionsChanged(unsigned long self, unsigned long rendering_options, unsigned long type);
    unsigned long activeToolChanged(unsigned long self, unsigned long tools, unsigned long tool_name,
                                    unsigned long tool_id);
    unsigned long toolStateChanged(unsigned long self, unsigned long tools, unsigned long tool_name,
                                   unsigned long tool_id, unsigned long tool_state);
    unsigned long viewChanged(unsigned long self, unsigned long model, unsigned long view);

    // "file" usage event, then init().
    void onInit();
    // Per-tick work for the active model's record, then on_timer().
    unsigned long onTimer();
    // Project data in the model's attribute dictionary. A stored project
    // that could not be read is left as it is until the project changes;
    // then it is first kept in a dictionary of its own (unread_dictionary_name).
    // write_file answers false (logged, and told in the status text) when
    // the host refused the project.
    bool write_file();
    void read_file();
    // Whether the project differs from what it was when the stored one could
    // not be read (always false when it could be read).
    bool stored_project_changed();
    // The project as it is now counts as unchanged (content the system put
    // in, such as a default preset, is not the user's change).
    void remember_unchanged_project();
    // The dictionary that keeps a project that could not be read.
    std::string unread_dictionary_name() const;

    void select_tool(const std::string& name);
    void toggle_tool(const std::string& name);
    bool model_valid() const;
    bool is_of_class(unsigned long value, SketchUpExtension::RubyClass c) const;
    bool is_kind_of_class(unsigned long value, SketchUpExtension::RubyClass c) const;

    unsigned long sketchup_model() const { return m_sketchup_model; }
    SketchUpExtension* extension() const { return m_extension; }

    SketchUpExtension* m_extension;
    unsigned long m_sketchup_model;
    std::map<std::string, std::shared_ptr<SketchUpToolInstance>> m_tools;
    SketchUpToolInstance* m_active_tool;
    std::map<int, bool> m_layer_visibility;
    std::filesystem::path m_path;
    // The stored project could not be read (damaged, or from a newer version).
    bool m_stored_project_unread = false;

private:
    // Log line and the host's status text.
    void report(const std::string& text);
    size_t project_fingerprint();
    size_t m_unchanged_project = 0;
    SketchUpToolInstance* tool_instance(const std::string& name);
};
