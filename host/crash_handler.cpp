/*
 * Defines the shared crash report settings, which start empty with no exception raised.
 */
#include "host/crash_handler.h"

bool crash_handler_t::m_exception_raised = false;
std::string crash_handler_t::m_product_name;
std::string crash_handler_t::m_product_version;
std::string crash_handler_t::m_host_app;
std::string crash_handler_t::m_upload_domain;
std::string crash_handler_t::m_upload_user;
std::string crash_handler_t::m_upload_password;
std::string crash_handler_t::m_report_webhook_domain;
std::string crash_handler_t::m_report_webhook_app;

crash_handler_t::crash_handler_t(const std::string& product_name, const std::string& product_version,
                                 const std::string& host_app, const std::string& upload_domain,
                                 const std::string& upload_user, const std::string& upload_password,
                                 const std::string& report_webhook_domain, const std::string& report_webhook_app)
{
    // Every construction overwrites all the shared fields, so the last instance made decides the
    // values for the whole process.
    m_product_name = product_name;
    m_product_version = product_version;
    m_host_app = host_app;
    m_upload_domain = upload_domain;
    m_upload_user = upload_user;
    m_upload_password = upload_password;
    m_report_webhook_domain = report_webhook_domain;
    m_report_webhook_app = report_webhook_app;
}

// Destruction leaves the shared fields as they were, so they outlive the instance that set them.
crash_handler_t::~crash_handler_t() = default;
