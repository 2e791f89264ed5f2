// Ids of the designers tests' own resources (test_designers.rc).
#pragma once

#define IDD_TEST_PAGE0 9100  // the test wizard's four pages
#define IDD_TEST_PAGE1 9101
#define IDD_TEST_PAGE2 9102
#define IDD_TEST_PAGE3 9103
#define IDD_TEST_MISSING 9199  // no such template
#define IDC_TEST_EDIT 9110
#define IDC_TEST_BUTTON 9111
