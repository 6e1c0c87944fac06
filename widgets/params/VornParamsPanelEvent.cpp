/*
 * Defines the panel event type and keeps the command code given at construction.
 */
#include "widgets/params/VornParamsPanelEvent.h"

namespace VornholtWidgets {

wxDEFINE_EVENT(VORN_PARAMS_PANEL_EVT, VornParamsPanelEvent);

VornParamsPanelEvent::VornParamsPanelEvent(int command, wxEventType type, int id)
    : wxCommandEvent(type, id), m_command(command)
{
}

}  // namespace VornholtWidgets
