// clang-format off
// Knobs of catalogue entries 2..8, one row each: skill, preflopSkill, aggression, betShift,
// callShift, preflopRaise, preflopCall. Made by `poker_sim --tune --seed 27` (see tune.cpp).
{0.000, 0.000, 1.000, 0.000, 0.000, 0.000, 0.000},
{0.120, 0.100, 1.000, 0.000, 0.000, 0.000, 0.000},
{0.182, 0.350, 1.400, 0.000, 0.000, 3.000, 2.500},
{0.245, 0.600, 1.800, 0.000, 0.000, 6.000, 5.000},
{0.263, 0.630, 1.800, 0.012, -0.001, 6.800, 5.000},
{0.297, 0.690, 1.800, 0.036, -0.003, 8.400, 5.000},
{0.420, 0.900, 1.800, 0.120, -0.010, 14.000, 5.000},
    // clang-format on
