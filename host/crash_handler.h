// Process-wide record of what a crash report would need: the product, the
// host, and where and how a report would be uploaded. Nothing in the system
// installs a crash reporter; the timer callback tests m_exception_raised.
#pragma once

#include <string>

class crash_handler_t
{
public:
    crash_handler_t(const std::string& product_name, const std::string& product_version,
                    const std::string& host_app, const std::string& upload_domain,
                    const std::string& upload_user, const std::string& upload_password,
                    const std::string& report_webhook_domain, const std::string& report_webhook_app);
    virtual ~crash_handler_t();

    static bool m_exception_raised;
    static std::string m_product_name;
    static std::string m_product_version;
    static std::string m_host_app;
    static std::string m_upload_domain;
    static std::string m_upload_user;
    // Comes from the user's settings; empty by default, never built in.
    static std::string m_upload_password;
    static std::string m_report_webhook_domain;
    static std::string m_report_webhook_app;
};
