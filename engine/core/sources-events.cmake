# engine_core: scheduler, events and listeners, the event dispatcher, text input.
list(APPEND ENGINE_CORE_SOURCES
  EventDispatcher.cpp
  EventListener.cpp
  IMEDispatcher.cpp
  Scheduler.cpp
  Touch.cpp
)
