// The filters of the Core Image stand-in: their inputs, defaults and slider
// ranges, and the recipe step each one lays over its input image.

#include "imageio/CIInternal.h"

#include <cmath>
#include <cstring>

namespace coreimage {

namespace {

// Only the slider range of inputAngle uses this; the angle is in radians, so the slider covers one
// full turn from -pi to pi.
constexpr double kPi = 3.14159265358979323846;

// One input of a filter as the table declares it: its key, the kind of value it takes and its
// default. The slider limits are only reported by attributes(); setValue() does not clamp to them,
// so the recipe steps can receive values outside them.
struct FilterInput {
    const char* key;
    enum class Type { Number, Vector, Data } type;
    double number { 0 };
    CIVector vector {};
    bool slider { false };
    double sliderMin { 0 };
    double sliderMax { 0 };
};

FilterInput Number(const char* key, double value, double sliderMin, double sliderMax)
{
    return { key, FilterInput::Type::Number, value, {}, true, sliderMin, sliderMax };
}
FilterInput Vector(const char* key, CIVector value)
{
    return { key, FilterInput::Type::Vector, 0, value };
}
// Carries no default of its own: DefaultOf() supplies the identity cube for a Data input.
FilterInput Data(const char* key)
{
    return { key, FilterInput::Type::Data };
}

// An identity cube of two points per side, as the colour cube starts.
QByteArray IdentityCube2()
{
    float values[2 * 2 * 2 * 4];
    int i = 0;
    // Red runs fastest, then green, then blue, the order in which the renderer indexes a cube.
    // Entry 1 is therefore (1, 0, 0, 1) and entry 2 is (0, 1, 0, 1); swapping the loops would swap
    // colour channels.
    for (int b = 0; b < 2; ++b)
        for (int g = 0; g < 2; ++g)
            for (int r = 0; r < 2; ++r) {
                values[i++] = float(r), values[i++] = float(g), values[i++] = float(b), values[i++] = 1.0f;
            }
    return QByteArray(reinterpret_cast<const char*>(values), int(sizeof values));
}

} // namespace

using Values = std::vector<CIValue>;

// One row of the filter table. The position of an input in `inputs` is also its index in
// CIFilter's values and in `apply`, so reordering a row's inputs means changing its apply function
// too.
struct FilterKind {
    const char* name;
    std::vector<FilterInput> inputs;
    // The step over `input`, or nil when the values cannot be used. The
    // values are in the order of `inputs`.
    CIImage (*apply)(const CIImage& input, const Values& values);
};

namespace {

// std::get throws if the slot holds another type. The defaults fill each slot with its declared
// type and setValue() refuses any other, which is what keeps this read valid.
double Num(const Values& v, size_t i)
{
    return std::get<double>(v[i]);
}

// Adds a colour operation as its own node over the input; nothing is computed yet. The renderer
// later fuses neighbouring Point nodes into one stage.
CIImage PointStep(const CIImage& input, const PointOp& op)
{
    Node step;
    step.kind = Node::Kind::Point;
    step.op = op;
    return CIImage(MakeStep(std::move(step), input.node()));
}

CIImage ApplyColorControls(const CIImage& input, const Values& v)
{
    PointOp op;
    op.kind = PointOp::Kind::ColorControls;
    // Saturation, brightness and contrast, in the order the table lists them and the renderer
    // reads them from m[0] to m[2].
    op.m[0] = float(Num(v, 0)), op.m[1] = float(Num(v, 1)), op.m[2] = float(Num(v, 2));
    return PointStep(input, op);
}

CIImage ApplyColorMatrix(const CIImage& input, const Values& v)
{
    PointOp op;
    op.kind = PointOp::Kind::Matrix;
    // Five vectors of four fill all 20 entries of m: the R, G, B and A rows take 0 to 15 and the
    // bias, as row 4, takes 16 to 19.
    for (size_t row = 0; row < 5; ++row) {
        const CIVector& vector = std::get<CIVector>(v[row]);
        for (size_t i = 0; i < 4; ++i)
            op.m[row * 4 + i] = float(vector.valueAtIndex(i));
    }
    return PointStep(input, op);
}

CIImage ApplyGamma(const CIImage& input, const Values& v)
{
    PointOp op;
    op.kind = PointOp::Kind::Gamma;
    op.m[0] = float(Num(v, 0));
    return PointStep(input, op);
}

CIImage ApplyExposure(const CIImage& input, const Values& v)
{
    PointOp op;
    op.kind = PointOp::Kind::Exposure;
    // The factor is worked out once here, so the renderer only multiplies: an EV of 1 gives 2, an
    // EV of -1 gives 0.5 and 0 leaves the colours alone.
    op.m[0] = float(std::exp2(Num(v, 0)));
    return PointStep(input, op);
}

// A rotation about the grey axis (1, 1, 1) by the angle (Rodrigues).
CIImage ApplyHue(const CIImage& input, const Values& v)
{
    const double angle = Num(v, 0);
    const double c = std::cos(angle), s = std::sin(angle) / std::sqrt(3.0), t = (1 - c) / 3;
    // Row by row. Each row sums to c + 3t = 1, so greys stay as they are. At 120 degrees c is -0.5
    // and s and t are both 0.5, which leaves 0 or 1 in each place: red (1, 0, 0) becomes green (0,
    // 1, 0).
    const double rotation[9] = { c + t, t - s, t + s, t + s, c + t, t - s, t - s, t + s, c + t };
    PointOp op;
    op.kind = PointOp::Kind::Hue;
    for (int i = 0; i < 9; ++i)
        op.m[size_t(i)] = float(rotation[i]);
    return PointStep(input, op);
}

CIImage ApplySharpen(const CIImage& input, const Values& v)
{
    Node step;
    step.kind = Node::Kind::Sharpen;
    step.amount = float(Num(v, 0));
    return CIImage(MakeStep(std::move(step), input.node()));
}

CIImage ApplyBlur(const CIImage& input, const Values& v)
{
    const double radius = Num(v, 0);
    if (!(radius > 0))
        return input; // no blur at all (NaN too)
    Node step;
    step.kind = Node::Kind::Blur;
    // The renderer's kernel reaches ceil(3 * radius) pixels to each side, so the cap bounds it at
    // 3000 even for an infinite radius.
    step.amount = float(std::min(radius, 1000.0));
    return CIImage(MakeStep(std::move(step), input.node()));
}

CIImage ApplyCube(const CIImage& input, const Values& v)
{
    const double dimension = Num(v, 0);
    // Written as a negated range so that NaN fails too. The lower limit of 2 matters to the
    // renderer, which interpolates between an entry and its next neighbour on each axis; the upper
    // one keeps the size computed below small.
    if (!(dimension >= 2 && dimension <= 64) || dimension != std::floor(dimension))
        return {};
    const int n = int(dimension);
    const QByteArray& data = std::get<QByteArray>(v[1]);
    const size_t entries = size_t(n) * size_t(n) * size_t(n) * 4;
    // The data must match the dimension exactly: 2 points per side need 32 floats, or 128 bytes.
    // After only one of the two inputs has been changed the output is nil until the other one
    // fits.
    if (size_t(data.size()) != entries * sizeof(float))
        return {};
    // The node gets its own copy, shared and read-only from here on, so setting new cube data on
    // the filter leaves images already made unchanged.
    auto cube = std::make_shared<std::vector<float>>(entries);
    std::memcpy(cube->data(), data.constData(), entries * sizeof(float));
    PointOp op;
    op.kind = PointOp::Kind::Cube;
    op.cubeDimension = n;
    op.cube = std::move(cube);
    return PointStep(input, op);
}

// Slider ranges as the platform's filters give them.
const FilterKind kKinds[] = {
    { "CIColorControls",
      { Number("inputSaturation", 1, 0, 2), Number("inputBrightness", 0, -1, 1), Number("inputContrast", 1, 0.25, 4) },
      ApplyColorControls },
    { "CIColorMatrix",
      { Vector("inputRVector", { 1, 0, 0, 0 }), Vector("inputGVector", { 0, 1, 0, 0 }),
        Vector("inputBVector", { 0, 0, 1, 0 }), Vector("inputAVector", { 0, 0, 0, 1 }),
        Vector("inputBiasVector", { 0, 0, 0, 0 }) },
      ApplyColorMatrix },
    { "CISharpenLuminance", { Number("inputSharpness", 0.4, 0, 2) }, ApplySharpen },
    { "CIGammaAdjust", { Number("inputPower", 1, 0.25, 4) }, ApplyGamma },
    { "CIExposureAdjust", { Number("inputEV", 0, -10, 10) }, ApplyExposure },
    { "CIHueAdjust", { Number("inputAngle", 0, -kPi, kPi) }, ApplyHue },
    { "CIGaussianBlur", { Number("inputRadius", 10, 0, 100) }, ApplyBlur },
    { "CIColorCube", { Number("inputCubeDimension", 2, 2, 64), Data("inputCubeData") }, ApplyCube },
};

CIValue DefaultOf(const FilterInput& input)
{
    switch (input.type) {
    case FilterInput::Type::Number:
        return input.number;
    case FilterInput::Type::Vector:
        return input.vector;
    case FilterInput::Type::Data:
        // 128 bytes, which fits the table's default inputCubeDimension of 2; the two defaults have
        // to change together or a fresh filter yields nil.
        return IdentityCube2();
    }
    return {};
}

bool Fits(const FilterInput& input, const CIValue& value)
{
    switch (input.type) {
    case FilterInput::Type::Number:
        return std::holds_alternative<double>(value);
    case FilterInput::Type::Vector:
        return std::holds_alternative<CIVector>(value);
    case FilterInput::Type::Data:
        return std::holds_alternative<QByteArray>(value);
    }
    return false;
}

} // namespace

} // namespace coreimage

using coreimage::FilterKind;

// The name must match a table entry exactly, case included; an unknown name gives nullptr.
std::unique_ptr<CIFilter> CIFilter::filterWithName(const QString& name)
{
    for (const FilterKind& kind : coreimage::kKinds)
        if (name == QLatin1String(kind.name))
            return std::unique_ptr<CIFilter>(new CIFilter(kind));
    return nullptr;
}

CIFilter::CIFilter(const FilterKind& kind)
    : fKind(kind)
{
    // The values must be filled before any other use, since setValue(), valueForKey() and the
    // apply functions index them by the table's positions.
    setDefaults();
}

CIFilter::~CIFilter() = default;

QString CIFilter::name() const
{
    return QString::fromLatin1(fKind.name);
}

QStringList CIFilter::inputKeys() const
{
    // The input image is held apart from the table's inputs, so its key is added by hand, in
    // front.
    QStringList keys { QString::fromLatin1(kCIInputImageKey) };
    for (const auto& input : fKind.inputs)
        keys << QString::fromLatin1(input.key);
    return keys;
}

void CIFilter::setDefaults()
{
    // Without clearing first, a second call would append another set and the old values would stay
    // in use. The input image is not reset.
    fValues.clear();
    for (const auto& input : fKind.inputs)
        fValues.push_back(coreimage::DefaultOf(input));
}

// Returns false, with the filter unchanged, for an unknown key or a value of the wrong type.
// Ranges are not checked here; an unusable number only shows in what outputImage() returns.
bool CIFilter::setValue(const CIValue& value, const QString& key)
{
    if (key == QLatin1String(kCIInputImageKey)) {
        if (!std::holds_alternative<CIImage>(value))
            return false;
        // An empty image is accepted as well and takes the input away, after which outputImage()
        // gives nil.
        fInputImage = std::get<CIImage>(value);
        return true;
    }
    for (size_t i = 0; i < fKind.inputs.size(); ++i)
        if (key == QLatin1String(fKind.inputs[i].key)) {
            if (!coreimage::Fits(fKind.inputs[i], value))
                return false;
            fValues[i] = value;
            return true;
        }
    return false;
}

CIValue CIFilter::valueForKey(const QString& key) const
{
    if (key == QLatin1String(kCIInputImageKey))
        return fInputImage;
    for (size_t i = 0; i < fKind.inputs.size(); ++i)
        if (key == QLatin1String(fKind.inputs[i].key))
            return fValues[i];
    // An unknown key gives a default-constructed CIValue.
    return {};
}

// Builds a recipe step from the present values without rendering. The step carries the values
// itself, so the filter can be changed and asked again, and the earlier image keeps its look.
CIImage CIFilter::outputImage() const
{
    if (!fInputImage)
        return {};
    return fKind.apply(fInputImage, fValues);
}

PlistValue CIFilter::attributes() const
{
    PlistValue table = PlistValue::Dictionary();
    for (const auto& input : fKind.inputs) {
        // Vector and data inputs have no range to report, so CIColorMatrix yields an empty table.
        if (!input.slider)
            continue;
        PlistValue entry = PlistValue::Dictionary();
        entry.insert(QString::fromLatin1(kCIAttributeSliderMin), PlistValue::Real(input.sliderMin));
        entry.insert(QString::fromLatin1(kCIAttributeSliderMax), PlistValue::Real(input.sliderMax));
        table.insert(QString::fromLatin1(input.key), entry);
    }
    return table;
}
