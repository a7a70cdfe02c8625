#pragma once

#include "platform/ui_yield.h"

namespace kestrama {

class QtUiYield final : public UiYield {
public:
    void processPendingEvents() override;
};

}  // namespace kestrama
