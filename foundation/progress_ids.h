// The templates and controls of the progress dialogs, shared by their code and by the resource
// script that holds the templates (resources/foundation.rc).
#pragma once

#define IDD_PUBLISH_PROGRESS 154
#define IDD_CONVERSION_PROGRESS 172
#define IDC_PROGRESS_STATUS 1003
#define IDC_PROGRESS_FILE 1004
#define IDC_PROGRESS_METER 266
