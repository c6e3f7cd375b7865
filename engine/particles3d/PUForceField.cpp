/*
 * Turns a particle's position into a push by sampling noise at points on either side of it. The
 * settings exist at three levels: the affector keeps its own copy, prepare() passes them to the
 * field, and the field creates a calculation that caches them and fills the noise table. Each
 * frame preUpdateAffector may shift the box, then updatePUAffector asks the field for a force,
 * which makes the position relative to the box and forwards it to the calculation. Until prepare()
 * or another initialisation has created a calculation, the field answers with a zero force.
 */
#include "engine/particles3d/PUForceField.h"

#include <cmath>
#include <new>

#include "engine/particles3d/PUAffectorCreate.h"
#include "engine/particles3d/PUParticleSystem3D.h"

namespace engine {

namespace {

constexpr double kFullCycle = 6.283185307179586;

// The quintic 6t^5 - 15t^4 + 10t^3 has zero first and second derivatives at 0 and 1, so
// neighbouring noise cells join without a visible seam. It maps 0.5 to 0.5.
double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}
double lerp(double t, double a, double b) {
    return a + t * (b - a);
}
// The low four bits of the hash pick a gradient pointing to a cube edge, and the result is its dot
// product with the offset. Hash 5 takes u = x and v = z and negates u, giving -x + z. Twelve edges
// fill sixteen cases, so some repeat: 0 and 12 both give x + y.
double grad(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

}  // namespace

// --- Noise --------------------------------------------------------------------------------

const std::array<int, 256>& PUNoise3D::referencePermutation() {
    static const std::array<int, 256> permutation = {
        151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
        69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
        94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
        171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
        60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
        1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
        164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
        255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
        119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
        19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
        238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
        181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
        222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};
    return permutation;
}

void PUNoise3D::initialise(uint16_t octaves, double frequency, double amplitude, double persistence) {
    octaves_ = octaves;
    frequency_ = frequency;
    amplitude_ = amplitude;
    persistence_ = persistence;
    const std::array<int, 256>& reference = referencePermutation();
    // The table is stored twice so that genNoise can add a cell index to an entry without
    // wrapping: the largest index it forms is 255 + 255 + 1 = 511.
    for (size_t i = 0; i < 256; ++i)
        permutation_[i] = permutation_[i + 256] = reference[i];
}

double PUNoise3D::noise(double x, double y, double z) const {
    double n = 0.0;
    double f = frequency_;
    double a = amplitude_;
    // With amplitude 1, frequency 1, persistence 3 and two octaves this sums genNoise(p) + 3 ×
    // genNoise(2p), so a persistence above 1 makes the finer octaves dominate. Zero octaves give
    // 0.
    for (uint16_t octave = 0; octave < octaves_; ++octave) {
        n += a * genNoise(x * f, y * f, z * f);
        f *= 2.0;
        a *= persistence_;
    }
    return n;
}

namespace {
// The lattice cell of a floored coordinate, modulo 256, taken in floating point: at high octaves
// or frequencies the coordinate lies far past the range of int and must not be cast to it.
int latticeCell(double floored) {
    // Flooring the quotient keeps the result non-negative for negative coordinates, as the table
    // index requires: -1 becomes -1 + 256 = 255, and 300 becomes 44. The range check on the next
    // line sends NaN to cell 0.
    const double wrapped = floored - 256.0 * std::floor(floored / 256.0);
    return wrapped >= 0.0 && wrapped < 256.0 ? static_cast<int>(wrapped) : 0;
}
}  // namespace

double PUNoise3D::genNoise(double x, double y, double z) const {
    // Past the precision of a double there is no fraction left to blend (and no cell to find).
    constexpr double kLargest = 4503599627370496.0;  // 2^52
    // Negating the whole test makes NaN and infinity fail it too, so the cell lookup sees finite
    // values.
    if (!(std::fabs(x) < kLargest && std::fabs(y) < kLargest && std::fabs(z) < kLargest))
        return 0.0;
    const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    const int X = latticeCell(fx);
    const int Y = latticeCell(fy);
    const int Z = latticeCell(fz);
    // From here on x, y and z are fractions in [0, 1), the offsets from the cell's lower corner.
    // The cell indices had to be taken first.
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fade(x), v = fade(y), w = fade(z);
    const std::array<int, 512>& p = permutation_;
    // The corner hashes are chained one axis at a time: A and B are the two x sides, the second
    // letter selects the y side, and adding 1 to the final index selects the upper z side.
    const int A = p[X] + Y, AA = p[A] + Z, AB = p[A + 1] + Z;
    const int B = p[X + 1] + Y, BA = p[B] + Z, BB = p[B + 1] + Z;
    // Each gradient receives the offset from its own corner, hence the x - 1, y - 1 and z - 1
    // terms. The eight values are blended along x, then y, then z.
    const double blend =
        lerp(w,
             lerp(v, lerp(u, grad(p[AA], x, y, z), grad(p[BA], x - 1, y, z)),
                  lerp(u, grad(p[AB], x, y - 1, z), grad(p[BB], x - 1, y - 1, z))),
             lerp(v, lerp(u, grad(p[AA + 1], x, y, z - 1), grad(p[BA + 1], x - 1, y, z - 1)),
                  lerp(u, grad(p[AB + 1], x, y - 1, z - 1), grad(p[BB + 1], x - 1, y - 1, z - 1))));
    // Folding negative values up leaves creases where the noise crosses zero, and the difference
    // taken across such a crease can change sign abruptly.
    return std::fabs(blend);
}

// --- Calculations -------------------------------------------------------------------------

void PUForceFieldCalculationFactory::setOctaves(uint16_t octaves) {
    // Like the setters below, this stores the value and then regenerates from the cached settings,
    // so changing several settings in turn refills the noise table each time.
    octaves_ = octaves;
    generate(getForceFieldSize(), octaves_, frequency_, amplitude_, persistence_, worldSize_);
}

void PUForceFieldCalculationFactory::setFrequency(double frequency) {
    frequency_ = frequency;
    generate(getForceFieldSize(), octaves_, frequency_, amplitude_, persistence_, worldSize_);
}

void PUForceFieldCalculationFactory::setAmplitude(double amplitude) {
    amplitude_ = amplitude;
    generate(getForceFieldSize(), octaves_, frequency_, amplitude_, persistence_, worldSize_);
}

void PUForceFieldCalculationFactory::setPersistence(double persistence) {
    persistence_ = persistence;
    generate(getForceFieldSize(), octaves_, frequency_, amplitude_, persistence_, worldSize_);
}

void PUForceFieldCalculationFactory::setForceFieldSize(unsigned int forceFieldSize) {
    // A size of 0 is ignored. The real-time calculation makes no use of the size, so there any
    // other value just repeats the generation.
    if (forceFieldSize != 0)
        generate(forceFieldSize, octaves_, frequency_, amplitude_, persistence_, worldSize_);
}

void PUForceFieldCalculationFactory::setWorldSize(const Vec3& worldSize) {
    // A zero vector is dropped here, so the previous world size and scale stay in force.
    if (worldSize.isZero())
        return;
    worldSize_ = worldSize;
    generate(getForceFieldSize(), octaves_, frequency_, amplitude_, persistence_, worldSize_);
}

void PURealTimeForceFieldCalculationFactory::generate(unsigned int /*forceFieldSize*/, uint16_t octaves,
                                                      double frequency, double amplitude, double persistence,
                                                      const Vec3& worldSize) {
    // Cached because the setters pass these members back in when a single value changes.
    octaves_ = octaves;
    frequency_ = frequency;
    amplitude_ = amplitude;
    persistence_ = persistence;
    worldSize_ = worldSize;
    noise_.initialise(octaves, frequency, amplitude, persistence);
    // A zero world size keeps the previous scale; a zero component alone would divide by zero,
    // so it maps that axis to the box's corner instead.
    if (!worldSize.isZero()) {
        // The scale turns an offset from the box's corner into unit space: a size of 500 gives
        // 0.002, so an offset of 250 maps to 0.5.
        mapScale_ = Vec3(worldSize.x != 0.0f ? 1.0f / worldSize.x : 0.0f,
                         worldSize.y != 0.0f ? 1.0f / worldSize.y : 0.0f,
                         worldSize.z != 0.0f ? 1.0f / worldSize.z : 0.0f);
    }
}

void PURealTimeForceFieldCalculationFactory::determineForce(const Vec3& position, Vec3& force, float delta) {
    const Vec3 m(position.x * mapScale_.x, position.y * mapScale_.y, position.z * mapScale_.z);
    mapPosition_ = m;
    // Outside the box force is left untouched, so the caller must clear it first, as
    // PUForceField::determineForce does. The faces themselves count as inside.
    if (m.x < 0.0f || m.x > 1.0f || m.y < 0.0f || m.y > 1.0f || m.z < 0.0f || m.z > 1.0f)
        return;
    // delta is in box units, not world units: at m.x = 0.5 with delta 0.1 the samples lie at 0.6
    // and 0.4. Samples may fall outside the box, where the noise is still defined. Each query
    // costs six noise sums, each running over all the octaves.
    force.x = static_cast<float>(noise_.noise(m.x + delta, m.y, m.z) - noise_.noise(m.x - delta, m.y, m.z));
    force.y = static_cast<float>(noise_.noise(m.x, m.y + delta, m.z) - noise_.noise(m.x, m.y - delta, m.z));
    force.z = static_cast<float>(noise_.noise(m.x, m.y, m.z + delta) - noise_.noise(m.x, m.y, m.z - delta));
}

// --- Field --------------------------------------------------------------------------------

void PUForceField::initialise(ForceFieldType type, const Vec3& position, unsigned int forceFieldSize,
                              uint16_t octaves, double frequency, double amplitude, double persistence,
                              const Vec3& worldSize) {
    initialise(type, forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
    // Queries are measured from the minimum corner, so half the size is taken off the centre: a
    // centre at 0 with size 500 puts the corner at -250.
    forceFieldPosition_ = position - worldSize * 0.5f;
}

void PUForceField::initialise(ForceFieldType type, unsigned int forceFieldSize, uint16_t octaves,
                              double frequency, double amplitude, double persistence, const Vec3& worldSize) {
    // The result is null when the matrix type is requested before any calculation exists; nothing
    // is generated then and the field keeps returning zero force.
    if (PUForceFieldCalculationFactory* calculation = createForceFieldCalculationFactory(type))
        calculation->generate(forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
}

void PUForceField::setOctaves(uint16_t octaves) {
    // The field setters keep the value even without a calculation, so a later setForceFieldType
    // can generate from it.
    octaves_ = octaves;
    if (calculation_)
        calculation_->setOctaves(octaves);
}

void PUForceField::setFrequency(double frequency) {
    frequency_ = frequency;
    if (calculation_)
        calculation_->setFrequency(frequency);
}

void PUForceField::setAmplitude(double amplitude) {
    amplitude_ = amplitude;
    if (calculation_)
        calculation_->setAmplitude(amplitude);
}

void PUForceField::setPersistence(double persistence) {
    persistence_ = persistence;
    if (calculation_)
        calculation_->setPersistence(persistence);
}

void PUForceField::setForceFieldSize(unsigned int forceFieldSize) {
    forceFieldSize_ = forceFieldSize;
    if (calculation_)
        calculation_->setForceFieldSize(forceFieldSize);
}

void PUForceField::setWorldSize(const Vec3& worldSize) {
    worldSize_ = worldSize;
    if (calculation_)
        calculation_->setWorldSize(worldSize);
}

void PUForceField::determineForce(const Vec3& position, Vec3& force, float delta) {
    // Cleared first because the calculation writes nothing for positions outside the box, and a
    // reused vector would otherwise carry over the force of the previous particle.
    force = Vec3();
    if (calculation_)
        calculation_->determineForce(position - forceFieldPosition_, force, delta);
}

void PUForceField::setForceFieldType(ForceFieldType type) {
    forceFieldType_ = type;
    // Before a calculation exists only the type is recorded. Afterwards the field regenerates from
    // its own settings and the corner stays where it is.
    if (calculation_)
        initialise(type, forceFieldSize_, octaves_, frequency_, amplitude_, persistence_, worldSize_);
}

PUForceFieldCalculationFactory* PUForceField::createForceFieldCalculationFactory(ForceFieldType type) {
    forceFieldType_ = type;
    // No matrix calculation exists: that type keeps whatever calculation the field has.
    if (type == FF_MATRIX_CALC)
        return calculation_.get();
    // Replacing the calculation destroys the old one, so pointers obtained earlier from
    // getCalculation() become invalid. The new one has an empty noise table until generate() runs.
    // The returned pointer stays owned by the field.
    calculation_ = std::make_unique<PURealTimeForceFieldCalculationFactory>();
    return calculation_.get();
}

// --- Affector -----------------------------------------------------------------------------

PUForceFieldAffector* PUForceFieldAffector::create() {
    return finishCreatedAffector(new (std::nothrow) PUForceFieldAffector(), "ForceField");
}

void PUForceFieldAffector::setForceFieldType(PUForceField::ForceFieldType type) {
    forceFieldType_ = type;
    // While generation is suppressed the affector's setters update just its own copy. Lifting the
    // suppression pushes nothing down; the stored values reach the field at the next prepare().
    if (!suppressGeneration_)
        forceField_.setForceFieldType(type);
}

void PUForceFieldAffector::setOctaves(uint16_t octaves) {
    octaves_ = octaves;
    if (!suppressGeneration_)
        forceField_.setOctaves(octaves);
}

void PUForceFieldAffector::setFrequency(double frequency) {
    frequency_ = frequency;
    if (!suppressGeneration_)
        forceField_.setFrequency(frequency);
}

void PUForceFieldAffector::setAmplitude(double amplitude) {
    amplitude_ = amplitude;
    if (!suppressGeneration_)
        forceField_.setAmplitude(amplitude);
}

void PUForceFieldAffector::setPersistence(double persistence) {
    persistence_ = persistence;
    if (!suppressGeneration_)
        forceField_.setPersistence(persistence);
}

void PUForceFieldAffector::setForceFieldSize(unsigned int forceFieldSize) {
    forceFieldSize_ = forceFieldSize;
    if (!suppressGeneration_)
        forceField_.setForceFieldSize(forceFieldSize);
}

void PUForceFieldAffector::setWorldSize(const Vec3& worldSize) {
    worldSize_ = worldSize;
    if (!suppressGeneration_)
        forceField_.setWorldSize(worldSize);
}

void PUForceFieldAffector::setMovementFrequency(float frequency) {
    movementFrequency_ = frequency;
    // This and setMovement both write movementSet_, so the last call decides. A positive period
    // alone switches movement on, using whatever vector is stored.
    movementSet_ = frequency > 0.0f;
}

void PUForceFieldAffector::setMovement(const Vec3& movement) {
    movement_ = movement;
    // A zero vector switches the oscillation off, and the box then keeps its last position.
    movementSet_ = !movement.isZero();
}

void PUForceFieldAffector::prepare() {
    // Refreshes derivedPosition_, which the next call uses as the centre of the box.
    getDerivedPosition();
    forceField_.initialise(forceFieldType_, derivedPosition_, forceFieldSize_, octaves_, frequency_,
                           amplitude_, persistence_, worldSize_);
    // Read after initialise, which has just computed the corner. It is the rest position of the
    // oscillation and stays fixed until the next prepare().
    basePosition_ = forceField_.getForceFieldPosition();
}

void PUForceFieldAffector::preUpdateAffector(float deltaTime) {
    // A period below the frame step would only alias; the field then stays where it is.
    if (!movementSet_ || movementFrequency_ < deltaTime)
        return;
    movementFrequencyCount_ += deltaTime;
    // One subtraction is enough: the count was at most one period and the early return above
    // ensures the step adds no more than another.
    if (movementFrequencyCount_ > movementFrequency_)
        movementFrequencyCount_ -= movementFrequency_;
    // With a period of 5 seconds the phase is a quarter cycle at 1.25, where the box is displaced
    // by the full movement vector, and at 3.75 it is displaced by the same amount the opposite
    // way.
    const double phase = kFullCycle * movementFrequencyCount_ / movementFrequency_;
    displacement_ = movement_ * static_cast<float>(std::sin(phase));
    // The offset is added to the rest position, not to the current one, so rounding errors do not
    // build up into drift.
    forceField_.setForceFieldPosition(basePosition_ + displacement_);
}

void PUForceFieldAffector::updatePUAffector(PUParticle3D* particle, float deltaTime) {
    forceField_.determineForce(particle->position, force_, delta_);
    if (ignoreNegativeX_)
        force_.x = 0.0f;
    if (ignoreNegativeY_)
        force_.y = 0.0f;
    if (ignoreNegativeZ_)
        force_.z = 0.0f;
    // The raw noise difference is small and is scaled up into a velocity change: 0.1 × 400 × a
    // step of 0.02 adds 0.8.
    particle->direction += force_ * (scaleForce_ * deltaTime);
}

void PUForceFieldAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* field = dynamic_cast<PUForceFieldAffector*>(affector);
    if (!field || field == this)
        return;
    // Members are assigned directly because the setters would regenerate the target's field on
    // each call, and the two movement setters would override movementSet_. The field, the
    // oscillation count and the rest position are not copied, so the target needs its own
    // prepare() before these settings take effect.
    field->forceFieldType_ = forceFieldType_;
    field->delta_ = delta_;
    field->scaleForce_ = scaleForce_;
    field->octaves_ = octaves_;
    field->frequency_ = frequency_;
    field->amplitude_ = amplitude_;
    field->persistence_ = persistence_;
    field->forceFieldSize_ = forceFieldSize_;
    field->worldSize_ = worldSize_;
    field->ignoreNegativeX_ = ignoreNegativeX_;
    field->ignoreNegativeY_ = ignoreNegativeY_;
    field->ignoreNegativeZ_ = ignoreNegativeZ_;
    field->movementSet_ = movementSet_;
    field->movementFrequency_ = movementFrequency_;
    field->movement_ = movement_;
}

}  // namespace engine
