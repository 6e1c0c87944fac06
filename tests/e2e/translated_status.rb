# With the host in German the status bar speaks German (message catalogs).
require ENV.fetch('INKWAVE_E2E_HELPER')

StandinHost.status_history.clear
InkwaveEx.applyEffect
StandinHost.redraw
E2E.check_equal(['Verarbeitung: 0%'], StandinHost.status_history, 'translated announcement')
E2E.pump_until { StandinHost.status_history.include?('Fertig') }
