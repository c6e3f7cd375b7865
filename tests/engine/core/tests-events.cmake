# Tests of engine_core: scheduler, events and the dispatcher, text input.
velmora_test(test_engine_core_scheduler
  SOURCES test_scheduler.cpp
  LIBS engine_core)

velmora_test(test_engine_core_events UNITY
  SOURCES
    test_event_dispatcher.cpp
    test_ime_dispatcher.cpp
  LIBS engine_core)
