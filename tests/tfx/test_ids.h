// Ids shared by test_resources.rc and the foundation library's tests.
#ifndef TESTS_TFX_TEST_IDS_H
#define TESTS_TFX_TEST_IDS_H

#define IDS_TFXTEST_SHORT 9001
#define IDS_TFXTEST_LONG 9002
#define IDS_TFXTEST_MISSING 9099

#endif
