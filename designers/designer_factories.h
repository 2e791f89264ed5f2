// The one call that connects this folder to the main view: the view makes the designers' windows
// and runs the Structure Wizard through the factories of app/designer_services.h, which this
// folder fills in, so that app/ never includes a header of designers/. The program's start-up
// calls InstallDesignerFactories once, before the main window exists; tests that drive the view
// call it in their fixture.
#pragma once

void InstallDesignerFactories();
