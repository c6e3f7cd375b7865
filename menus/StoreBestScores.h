// BestScores over the application's object store: the first object of the class is read and a
// beaten best is saved through the store, whose save of "scoreData" keeps the higher of the
// stored and the saved score in one statement, so a higher score saved meanwhile is never lost.
#pragma once

#include "menus/MenuInterfaces.h"

namespace platform {
class ObjectStore;
}

namespace menus {

class StoreBestScores : public BestScores {
  public:
    explicit StoreBestScores(platform::ObjectStore& store) : store_(store) {}
    void raise(const std::string& className, long long score,
               std::function<void(std::optional<long long> best)> reply) override;

  private:
    platform::ObjectStore& store_;
};

}  // namespace menus
