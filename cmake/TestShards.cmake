# How the test run is split. Each test program runs as one CTest entry, or
# as the number of shards given here (GoogleTest's own sharding: every shard
# runs every n-th case). A program whose cases take long together is split
# so that both cores of a small machine stay busy to the end of the run;
# its cost (seconds, as measured on such a machine) lets CTest start the
# longest entries first. Measure with
#   ctest --test-dir build/test -j 2 && cat build/test/Testing/Temporary/CTestCostData.txt
# and give a program that takes over a minute a shard for every half
# minute or so.
#
#   set(QEL_TEST_SHARDS_<program> <shards>)
#   set(QEL_TEST_COST_<program> <seconds of one shard>)
