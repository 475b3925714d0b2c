#pragma once

#include <QProcessEnvironment>

// The environment of a copy of this test program started to run one test of its own (with --gtest_filter): this
// process's, without GoogleTest's variables (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX, GTEST_SHARD_STATUS_FILE,
// GTEST_FILTER, GTEST_OUTPUT, GTEST_REPEAT ...), which would make the copy run another share of the tests or none,
// or write over this run's report. However the suite is launched, the copy runs the test it is asked for.
QProcessEnvironment childTestEnvironment();
