#include "quorvel/client/QELCollectionClasses.h"

#include <random>

namespace quorvel::detail {

std::int32_t CollectionRandom(std::int32_t range) {
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<std::int32_t>(0, range - 1)(gen);
}

}  // namespace quorvel::detail
