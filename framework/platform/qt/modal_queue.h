// Deliveries that must not reach a program while a modal loop runs. Room-private.
#pragma once

#include <functional>

// Runs the delivery now when no modal loop runs, else queues it for the moment the last one
// closes. Deliveries run on the main thread in the order they came.
void rzpq_deliver_outside_modals(std::function<void()> delivery);
