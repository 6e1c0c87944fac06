// The extension's registry of model records: one record per open host
// model, created on first use, kept current and dropped with its model.
#define RUBY_DONT_SUBST
#include <ruby.h>

#include <memory>
#include <string>
#include <vector>

#include "host/SketchUpExtension.h"
#include "host/SketchUpExtensionModel.h"
#include "host/ruby_util.h"

// ---- model registry --------------------------------------------------------

SketchUpExtensionModel* SketchUpExtension::init_model()
{
    // Finds the record of the active model by its GUID, or creates one. A model without a GUID
    // gets no record and null is answered.
    const std::string guid = getActiveModelGUID();
    if (guid.empty())
        return nullptr;
    auto& by_guid = m_models.get<key_guid_t>();
    auto found = by_guid.find(guid);
    if (found != by_guid.end())
        return found->model.get();

    // Before a new record is made, every other model's project is written out. Then every record
    // is cleaned up and dropped, so a newly created record is the only one in m_models.
    const unsigned long active = getActiveModel();
    std::vector<std::shared_ptr<SketchUpExtensionModel>> others;
    for (const model_entry_t& entry : m_models)
        if (entry.sketchup_model != active && entry.model)
            others.push_back(entry.model);
    for (const auto& record : others)
        record->write_file();
    others.clear();
    cleanup_models();

    std::error_code ec;
    // The working directory is moved to the extension folder before the record is created. The
    // error_code overload means a failure is ignored rather than thrown.
    std::filesystem::current_path(std::filesystem::u8path(m_extension_folder), ec);

    std::shared_ptr<SketchUpExtensionModel> record(create_model());
    if (!record)
        return nullptr;
    // The record is inserted before onInit and read_file, so find_model and hold_model can reach
    // it while those run.
    m_models.insert(model_entry_t{record, record->m_sketchup_model, guid});
    record->onInit();
    record->read_file();
    return record.get();
}

SketchUpExtensionModel* SketchUpExtension::active_model()
{
    return init_model();
}

// Searches linearly and answers the shared owner of the record, so a caller can keep the record
// alive across a hook even if the hook removes it from m_models. Answers null for an unregistered
// record.
std::shared_ptr<SketchUpExtensionModel> SketchUpExtension::hold_model(SketchUpExtensionModel* record) const
{
    for (const model_entry_t& entry : m_models)
        if (entry.model.get() == record)
            return entry.model;
    return std::shared_ptr<SketchUpExtensionModel>();
}

void SketchUpExtension::call_later(unsigned long receiver, double value, unsigned long data)
{
    if (!rb_is_nil(receiver))
        m_later_calls.push_back(later_call_t{receiver, value, data});
}

void SketchUpExtension::run_later_calls()
{
    // A call may queue more; those wait for the next round.
    std::vector<later_call_t> calls;
    calls.swap(m_later_calls);
    for (const later_call_t& c : calls)
        rb_pcall(c.receiver, "call", rb_float(c.value), c.data);
}

SketchUpExtensionModel* SketchUpExtension::find_model(unsigned long sketchup_model)
{
    auto& by_model = m_models.get<key_sketchup_model_t>();
    auto found = by_model.find(sketchup_model);
    return found == by_model.end() ? nullptr : found->model.get();
}

// Re-keys records whose model's GUID changed. The entry is erased and inserted again with the new
// GUID, or left out when the model now has no GUID.
void SketchUpExtension::update_guids()
{
    // The changed records are collected first, because erasing while iterating m_models would
    // invalidate the loop.
    std::vector<std::shared_ptr<SketchUpExtensionModel>> changed;
    for (const model_entry_t& entry : m_models)
        if (getModelGUID(entry.sketchup_model) != entry.guid)
            changed.push_back(entry.model);
    for (const auto& record : changed) {
        const unsigned long model = record ? record->m_sketchup_model : rb_nil_value;
        auto& by_model = m_models.get<key_sketchup_model_t>();
        auto found = by_model.find(model);
        if (found != by_model.end())
            by_model.erase(found);
        const std::string guid = getModelGUID(model);
        if (!guid.empty())
            m_models.insert(model_entry_t{record, model, guid});
    }
}

// Drops records whose model answers false to valid? or has lost its GUID. Erasing by record
// releases the container's shared owner.
void SketchUpExtension::remove_invalid_models()
{
    std::vector<std::shared_ptr<SketchUpExtensionModel>> invalid;
    for (const model_entry_t& entry : m_models) {
        const unsigned long valid = rb_pcall(entry.sketchup_model, "valid?");
        if (rb_is_false(valid) || getModelGUID(entry.sketchup_model).empty())
            invalid.push_back(entry.model);
    }
    auto& by_record = m_models.get<key_model_t>();
    for (const auto& record : invalid)
        by_record.erase(record);
}

// Calls cleanup on each record, logging a std::exception instead of propagating it so that the
// other records are still cleaned up. It then empties the registry and the tool-instance map. The
// owners are copied out first so that every record stays alive through its cleanup.
void SketchUpExtension::cleanup_models()
{
    std::vector<std::shared_ptr<SketchUpExtensionModel>> records;
    for (const model_entry_t& entry : m_models)
        records.push_back(entry.model);
    for (const auto& record : records) {
        if (!record)
            continue;
        try {
            record->cleanup();
        } catch (const std::exception& e) {
            log(std::string("Error while closing a model: ") + e.what());
        }
    }
    m_models.clear();
    records.clear();
    m_tool_instances.clear();
}
