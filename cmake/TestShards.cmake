# How the test run is split. Each test program runs as one CTest entry, or
# as the number of shards given here (GoogleTest's own sharding: every shard
# runs every n-th case). A program whose cases take long together is split
# so that both cores of a small machine stay busy to the end of the run;
# its cost (seconds, as measured on such a machine) lets CTest start the
# longest entries first. Measure with
#   ctest --test-dir build/test -j 2 && cat build/test/Testing/Temporary/CTestCostData.txt
# and give a program that takes over half a minute (in a run of
# scripts/test on two cores) a shard for every half minute or so.
#
#   set(QEL_TEST_SHARDS_<program> <shards>)
#   set(QEL_TEST_COST_<program> <seconds of one shard>)

# A program that starts itself again for one case (trellangraph_shapes_tests
# does, under a window manager) is not split: the case's second run would
# inherit its shard and could skip it.
set(QEL_TEST_SHARDS_quorvel_wizard_wx_tests 2)
set(QEL_TEST_COST_quorvel_wizard_wx_tests 35)
set(QEL_TEST_SHARDS_qelpanels_wx_tests 2)
set(QEL_TEST_COST_qelpanels_wx_tests 25)
set(QEL_TEST_COST_trellangraph_shapes_tests 47)
set(QEL_TEST_SHARDS_quorvel_monitor_wx_tests 2)
set(QEL_TEST_COST_quorvel_monitor_wx_tests 21)
set(QEL_TEST_COST_quorvel_terminal_wx_tests 19)
set(QEL_TEST_COST_quorvel_main_wx_tests 18)
set(QEL_TEST_COST_quorvel_frame_wx_tests 17)
set(QEL_TEST_COST_quorvel_pages_tests 16)
set(QEL_TEST_COST_quorvel_main_window_tests 16)
set(QEL_TEST_COST_setwright_wx_tests 13)
set(QEL_TEST_COST_quorvel_collect_wx_tests 13)
set(QEL_TEST_COST_quorvel_app_tests 13)
set(QEL_TEST_COST_quorvel_wizard_map_tests 13)
set(QEL_TEST_COST_lumacomp_replay_tests 12)
set(QEL_TEST_COST_quorvel_netmap_manipulator_tests 11)
