// CSS colour reading: components, the spaces' conversions through OKLab, gamut mapping by chroma
// bisection, and color-mix with premultiplied alpha and hue methods.
#include "vorlin_variables/css_color.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "vorlin_foundation/utf8.hpp"

namespace vorlin_variables::css_color {

namespace {

namespace utf8 = vorlin_foundation::utf8;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// Left to right, one product at a time: with contraction off the results are the same in every build.
Vec3 multiply(const Mat3& m, const Vec3& v) {
    Vec3 out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
    return out;
}

// The matrices of the CSS Color 4 sample code.
constexpr Mat3 lin_p3_to_xyz = {{
    {608311.0 / 1250200.0, 189793.0 / 714400.0, 198249.0 / 1000160.0},
    {35783.0 / 156275.0, 247089.0 / 357200.0, 198249.0 / 2500400.0},
    {0.0 / 1.0, 32229.0 / 714400.0, 5220557.0 / 5000800.0},
}};
constexpr Mat3 xyz_to_lin_srgb = {{
    {12831.0 / 3959.0, -329.0 / 214.0, -1974.0 / 3959.0},
    {-851781.0 / 878810.0, 1648619.0 / 878810.0, 36519.0 / 878810.0},
    {705.0 / 12673.0, -2585.0 / 12673.0, 705.0 / 667.0},
}};
constexpr Mat3 d50_to_d65 = {{
    {0.955473421488075, -0.02309845494876471, 0.06325924320057072},
    {-0.0283697093338637, 1.0099953980813041, 0.021041441191917323},
    {0.012314014864481998, -0.020507649298898964, 1.330365926242124},
}};
constexpr Vec3 d50_white = {0.9642956764295677, 1.0, 0.8251046025104602};

// The published OKLab matrices.
constexpr Mat3 lin_srgb_to_lms = {{
    {0.4122214708, 0.5363325363, 0.0514459929},
    {0.2119034982, 0.6806995451, 0.1073969566},
    {0.0883024619, 0.2817188376, 0.6299787005},
}};
constexpr Mat3 lms_to_oklab = {{
    {0.2104542553, 0.7936177850, -0.0040720468},
    {1.9779984951, -2.4285922050, 0.4505937099},
    {0.0259040371, 0.7827717662, -0.8086757660},
}};
constexpr Mat3 oklab_to_lms = {{
    {1.0, 0.3963377774, 0.2158037573},
    {1.0, -0.1055613458, -0.0638541728},
    {1.0, -0.0894841775, -1.2914855480},
}};
constexpr Mat3 lms_to_lin_srgb = {{
    {4.0767416621, -3.3077115913, 0.2309699292},
    {-1.2684380046, 2.6097574011, -0.3413193965},
    {-0.0041960863, -0.7034186147, 1.7076147010},
}};

constexpr double degrees_per_radian = 180.0 / std::numbers::pi;

double linear_channel(double x) {
    const double magnitude = std::fabs(x);
    const double sign = x < 0 ? -1.0 : 1.0;
    if (magnitude <= 0.04045) return x / 12.92;
    return sign * std::pow((magnitude + 0.055) / 1.055, 2.4);
}

double gamma_channel(double x) {
    const double magnitude = std::fabs(x);
    const double sign = x < 0 ? -1.0 : 1.0;
    if (magnitude > 0.0031308) return sign * (1.055 * std::pow(magnitude, 1.0 / 2.4) - 0.055);
    return 12.92 * x;
}

Vec3 linearize(const Vec3& rgb) { return {linear_channel(rgb[0]), linear_channel(rgb[1]), linear_channel(rgb[2])}; }
Vec3 gamma_encode(const Vec3& rgb) { return {gamma_channel(rgb[0]), gamma_channel(rgb[1]), gamma_channel(rgb[2])}; }

Vec3 lin_srgb_to_oklab(const Vec3& rgb) {
    const Vec3 lms = multiply(lin_srgb_to_lms, rgb);
    return multiply(lms_to_oklab, {std::cbrt(lms[0]), std::cbrt(lms[1]), std::cbrt(lms[2])});
}

Vec3 oklab_to_lin_srgb(const Vec3& lab) {
    const Vec3 root = multiply(oklab_to_lms, lab);
    return multiply(lms_to_lin_srgb, {root[0] * root[0] * root[0], root[1] * root[1] * root[1], root[2] * root[2] * root[2]});
}

Vec3 oklab_to_srgb(const Vec3& lab) { return gamma_encode(oklab_to_lin_srgb(lab)); }
Vec3 srgb_to_oklab(const Vec3& rgb) { return lin_srgb_to_oklab(linearize(rgb)); }

Vec3 polar_to_rectangular(double lightness, double chroma, double hue_degrees) {
    const double h = hue_degrees / degrees_per_radian;
    return {lightness, chroma * std::cos(h), chroma * std::sin(h)};
}

double hue_in_range(double hue) {
    double h = std::fmod(hue, 360.0);
    if (h < 0) h += 360.0;
    return h;
}

Vec3 hsl_to_srgb(double hue, double saturation, double light) {
    hue = std::fmod(hue, 360.0);
    if (hue < 0) hue += 360.0;
    auto f = [&](double n) {
        const double k = std::fmod(n + hue / 30.0, 12.0);
        const double a = saturation * std::min(light, 1.0 - light);
        return light - a * std::max(-1.0, std::min({k - 3.0, 9.0 - k, 1.0}));
    };
    return {f(0), f(8), f(4)};
}

Vec3 hwb_to_srgb(double hue, double white, double black) {
    if (white + black >= 1.0) {
        const double gray = white / (white + black);
        return {gray, gray, gray};
    }
    Vec3 rgb = hsl_to_srgb(hue, 1.0, 0.5);
    for (double& channel : rgb) channel = channel * (1.0 - white - black) + white;
    return rgb;
}

Vec3 lab_to_lin_srgb(double lightness, double a, double b) {
    constexpr double kappa = 24389.0 / 27.0;
    constexpr double epsilon = 216.0 / 24389.0;
    const double f1 = (lightness + 16.0) / 116.0;
    const double f0 = a / 500.0 + f1;
    const double f2 = f1 - b / 200.0;
    const Vec3 xyz = {
        (std::pow(f0, 3) > epsilon ? std::pow(f0, 3) : (116.0 * f0 - 16.0) / kappa) * d50_white[0],
        (lightness > kappa * epsilon ? std::pow((lightness + 16.0) / 116.0, 3) : lightness / kappa) * d50_white[1],
        (std::pow(f2, 3) > epsilon ? std::pow(f2, 3) : (116.0 * f2 - 16.0) / kappa) * d50_white[2],
    };
    return multiply(xyz_to_lin_srgb, multiply(d50_to_d65, xyz));
}

bool in_gamut(const Vec3& rgb) {
    constexpr double low = -0.5 / 255.0;
    constexpr double high = 1.0 + 0.5 / 255.0;
    return std::all_of(rgb.begin(), rgb.end(), [](double c) { return c >= low && c <= high; });
}

Vec3 clip(const Vec3& rgb) {
    Vec3 out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = std::clamp(rgb[i], 0.0, 1.0);
    return out;
}

double delta_e_ok(const Vec3& lab1, const Vec3& lab2) {
    const double dl = lab1[0] - lab2[0];
    const double da = lab1[1] - lab2[1];
    const double db = lab1[2] - lab2[2];
    return std::sqrt(dl * dl + da * da + db * db);
}

std::uint32_t quantise(double channel, double bias) {
    if (std::isnan(channel)) channel = 0.0;
    const double scaled = std::clamp(channel, 0.0, 1.0) * 255.0 + bias;
    return static_cast<std::uint32_t>(std::min(std::round(scaled), 255.0));
}

Packed pack(const Srgb& rgb, double alpha, double bias) {
    return quantise(rgb.r, bias) | quantise(rgb.g, bias) << 8 | quantise(rgb.b, bias) << 16 | quantise(alpha, bias) << 24;
}

// Trimmed of Unicode white space, ASCII capitals lowered.
std::string prepare(std::string_view text) {
    std::string out(utf8::trim(text));
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal float: optional sign, digits with an optional fraction (or a fraction alone), optional
// exponent. Finite only.
std::optional<double> read_float(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digits_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    std::size_t digits = i - digits_start;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const std::size_t fraction_start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        digits += i - fraction_start;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent_start = i;
        while (i < text.size() && is_digit(text[i])) ++i;
        if (i == exponent_start) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    const std::string copy(text);
    const double value = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<Component> parse_component(std::string_view word) {
    if (word == "none") return Component{Component::Kind::None, 0.0};
    if (word.ends_with('%')) {
        auto number = read_float(word.substr(0, word.size() - 1));
        if (!number) return std::nullopt;
        return Component{Component::Kind::Percentage, *number};
    }
    if (word.size() >= 3) {
        static constexpr std::pair<std::string_view, double> units[] = {
            {"deg", 1.0}, {"grad", 0.9}, {"rad", degrees_per_radian}, {"turn", 360.0}};
        for (const auto& [unit, scale] : units) {
            if (!word.ends_with(unit)) continue;
            auto number = read_float(word.substr(0, word.size() - unit.size()));
            if (!number || !std::isfinite(*number * scale)) return std::nullopt;
            return Component{Component::Kind::Number, *number * scale};
        }
    }
    auto number = read_float(word);
    if (!number) return std::nullopt;
    return Component{Component::Kind::Number, *number};
}

bool is_separator(char c) { return c == '\t' || c == '\n' || c == ' ' || c == ','; }

std::vector<std::string_view> split_components(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_separator(text[i])) ++i;
        if (i > start) pieces.push_back(text.substr(start, i - start));
    }
    return pieces;
}

// Byte ranges of the words of a text separated by Unicode white space.
std::vector<std::string_view> unicode_words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    std::size_t start = std::string_view::npos;
    while (at < text.size()) {
        const std::size_t here = at;
        const auto decoded = utf8::decode(text, at);
        at += decoded.length;
        const bool space = decoded.well_formed && utf8::is_white_space(decoded.scalar);
        if (space) {
            if (start != std::string_view::npos) words.push_back(text.substr(start, here - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = here;
        }
    }
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

// Where the first (or last) Unicode white-space character lies, and its length; none without one.
std::optional<std::pair<std::size_t, std::size_t>> white_space_at(std::string_view text, bool last) {
    std::optional<std::pair<std::size_t, std::size_t>> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t here = at;
        const auto decoded = utf8::decode(text, at);
        at += decoded.length;
        if (decoded.well_formed && utf8::is_white_space(decoded.scalar)) {
            found = std::pair{here, decoded.length};
            if (!last) return found;
        }
    }
    return found;
}

// One colour argument of color-mix: the colour and its percentage, if it has one.
struct MixArgument {
    Packed color = 0;
    std::optional<double> percentage;
};

std::optional<double> percentage_word(std::string_view word) {
    if (!word.ends_with('%')) return std::nullopt;
    auto number = read_float(word.substr(0, word.size() - 1));
    if (!number || *number < 0.0 || *number > 100.0) return std::nullopt;
    return number;
}

std::optional<MixArgument> mix_argument(std::string_view text, const ColorResolver& resolver) {
    std::string_view color = text;
    std::optional<double> percentage;
    if (auto space = white_space_at(text, true)) {
        const std::string_view word = text.substr(space->first + space->second);
        if (word.find(')') == std::string_view::npos) {
            if ((percentage = percentage_word(word))) color = utf8::trim(text.substr(0, space->first));
        }
    }
    if (!percentage) {
        if (auto space = white_space_at(text, false)) {
            if ((percentage = percentage_word(text.substr(0, space->first)))) {
                color = utf8::trim(text.substr(space->first + space->second));
            }
        }
    }
    auto resolved = resolver(color);
    if (!resolved) return std::nullopt;
    return MixArgument{*resolved, percentage};
}

enum class HueMethod { Shorter, Longer, Increasing, Decreasing };

// A colour's channels in the interpolation space; the hue, where there is one, in degrees 0 to 360.
Vec3 to_space(std::string_view space, Packed color) {
    const Vec3 rgb = {(color & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, ((color >> 16) & 0xFF) / 255.0};
    if (space == "srgb") return rgb;
    if (space == "srgb-linear") return linearize(rgb);
    if (space == "hsl") {
        const double max = std::max({rgb[0], rgb[1], rgb[2]});
        const double min = std::min({rgb[0], rgb[1], rgb[2]});
        const double light = (max + min) / 2.0;
        const double d = max - min;
        if (d < 1e-9) return {0.0, 0.0, light};
        const double saturation = (light == 0.0 || light == 1.0) ? 0.0 : (max - light) / std::min(light, 1.0 - light);
        double hue;
        if (max == rgb[0]) {
            hue = (rgb[1] - rgb[2]) / d + (rgb[1] < rgb[2] ? 6.0 : 0.0);
        } else if (max == rgb[1]) {
            hue = (rgb[2] - rgb[0]) / d + 2.0;
        } else {
            hue = (rgb[0] - rgb[1]) / d + 4.0;
        }
        return {hue_in_range(hue * 60.0), saturation, light};
    }
    const Vec3 lab = srgb_to_oklab(rgb);
    if (space == "oklab") return lab;
    return {lab[0], std::hypot(lab[1], lab[2]), hue_in_range(std::atan2(lab[2], lab[1]) * degrees_per_radian)};
}

}  // namespace

GamutMapped gamut_map(double lightness, double a, double b) {
    const Vec3 origin = {lightness, a, b};
    const Vec3 rgb = oklab_to_srgb(origin);
    if (in_gamut(rgb)) return {{rgb[0], rgb[1], rgb[2]}, false};
    if (lightness >= 1.0) return {{1.0, 1.0, 1.0}, true};
    if (lightness <= 0.0) return {{0.0, 0.0, 0.0}, true};
    constexpr double jnd = 0.02;
    constexpr double epsilon = 0.0001;
    const double chroma_full = std::hypot(a, b);
    const double hue = std::atan2(b, a);
    Vec3 clipped = clip(rgb);
    if (delta_e_ok(srgb_to_oklab(clipped), origin) < jnd || chroma_full <= epsilon) {
        return {{clipped[0], clipped[1], clipped[2]}, true};
    }
    double min = 0.0;
    double max = chroma_full;
    bool min_in_gamut = true;
    while (max - min > epsilon) {
        const double chroma = (min + max) / 2.0;
        const Vec3 current_lab = {lightness, chroma * std::cos(hue), chroma * std::sin(hue)};
        const Vec3 current = oklab_to_srgb(current_lab);
        if (min_in_gamut && in_gamut(current)) {
            min = chroma;
            continue;
        }
        clipped = clip(current);
        const double e = delta_e_ok(srgb_to_oklab(clipped), current_lab);
        if (e < jnd) {
            if (jnd - e < epsilon) break;
            min_in_gamut = false;
            min = chroma;
        } else {
            max = chroma;
        }
    }
    return {{clipped[0], clipped[1], clipped[2]}, true};
}

std::optional<ParsedColor> build_color(std::string_view space, std::span<const Component> components, double alpha) {
    if (components.size() != 3) return std::nullopt;
    auto value = [&](std::size_t i, double percent_scale, double number_scale) {
        const Component& c = components[i];
        switch (c.kind) {
            case Component::Kind::None: return 0.0;
            case Component::Kind::Percentage: return c.value / 100.0 * percent_scale;
            case Component::Kind::Number: return c.value * number_scale;
        }
        return 0.0;
    };
    Vec3 lab;
    if (space == "srgb" || space == "srgb-linear" || space == "display-p3") {
        const Vec3 rgb = {value(0, 1, 1), value(1, 1, 1), value(2, 1, 1)};
        if (space == "srgb") {
            lab = srgb_to_oklab(rgb);
        } else if (space == "srgb-linear") {
            lab = lin_srgb_to_oklab(rgb);
        } else {
            lab = lin_srgb_to_oklab(multiply(xyz_to_lin_srgb, multiply(lin_p3_to_xyz, linearize(rgb))));
        }
    } else if (space == "hsl") {
        lab = srgb_to_oklab(hsl_to_srgb(value(0, 1, 1), value(1, 1, 0.01), value(2, 1, 0.01)));
    } else if (space == "hwb") {
        lab = srgb_to_oklab(hwb_to_srgb(value(0, 1, 1), value(1, 1, 0.01), value(2, 1, 0.01)));
    } else if (space == "lab") {
        lab = lin_srgb_to_oklab(lab_to_lin_srgb(value(0, 100, 1), value(1, 125, 1), value(2, 125, 1)));
    } else if (space == "lch") {
        const Vec3 rect = polar_to_rectangular(value(0, 100, 1), value(1, 150, 1), value(2, 1, 1));
        lab = lin_srgb_to_oklab(lab_to_lin_srgb(rect[0], rect[1], rect[2]));
    } else if (space == "oklab") {
        lab = {value(0, 1, 1), value(1, 0.4, 1), value(2, 0.4, 1)};
    } else if (space == "oklch") {
        lab = polar_to_rectangular(value(0, 1, 1), value(1, 0.4, 1), value(2, 1, 1));
    } else {
        return std::nullopt;
    }
    const GamutMapped mapped = gamut_map(lab[0], lab[1], lab[2]);
    return ParsedColor{pack(mapped.rgb, alpha, 0.0), mapped.mapped};
}

std::optional<ParsedColor> parse(std::string_view text) {
    const std::string prepared = prepare(text);
    const std::string_view t = prepared;
    const std::size_t open = t.find('(');
    if (open == std::string_view::npos || t.back() != ')' || open + 1 >= t.size()) return std::nullopt;
    std::string_view name = utf8::trim(t.substr(0, open));
    const std::string_view inner = t.substr(open + 1, t.size() - open - 2);
    if (name == "hsla") name = "hsl";
    std::string_view space = name;
    std::string_view rest = inner;
    if (name == "color") {
        const std::string_view lead = utf8::trim_start(inner);
        auto gap = white_space_at(lead, false);
        if (lead.empty() || !gap) return std::nullopt;
        space = lead.substr(0, gap->first);
        rest = lead.substr(gap->first);
    }
    std::optional<std::string_view> alpha_text;
    if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
        alpha_text = utf8::trim(rest.substr(slash + 1));
        rest = rest.substr(0, slash);
    }
    std::vector<std::string_view> pieces = split_components(rest);
    if (alpha_text) {
        if (pieces.size() != 3) return std::nullopt;
    } else if (pieces.size() == 4 && inner.find(',') != std::string_view::npos) {
        alpha_text = pieces.back();
        pieces.pop_back();
    } else if (pieces.size() != 3) {
        return std::nullopt;
    }
    std::array<Component, 3> components;
    for (std::size_t i = 0; i < 3; ++i) {
        auto component = parse_component(pieces[i]);
        if (!component) return std::nullopt;
        components[i] = *component;
    }
    double alpha = 1.0;
    if (alpha_text) {
        auto component = parse_component(*alpha_text);
        if (!component) return std::nullopt;
        switch (component->kind) {
            case Component::Kind::Number: alpha = component->value; break;
            case Component::Kind::Percentage: alpha = component->value / 100.0; break;
            case Component::Kind::None: alpha = 0.0; break;
        }
        alpha = std::clamp(alpha, 0.0, 1.0);
    }
    return build_color(space, components, alpha);
}

std::optional<ParsedColor> from_components(std::string_view space, std::span<const double> values, double alpha) {
    if (values.size() != 3) return std::nullopt;
    std::array<Component, 3> components;
    for (std::size_t i = 0; i < 3; ++i) components[i] = Component{Component::Kind::Number, values[i]};
    if (std::isnan(alpha)) alpha = 0.0;
    return build_color(space, components, std::clamp(alpha, 0.0, 1.0));
}

std::optional<ParsedColor> mix(std::string_view text, const ColorResolver& resolver) {
    const std::string prepared = prepare(text);
    const std::string_view t = prepared;
    if (t.size() < 11 || !t.starts_with("color-mix(") || t.back() != ')') return std::nullopt;
    const std::string_view inner = t.substr(10, t.size() - 11);

    std::vector<std::string_view> pieces;
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        if (inner[i] == '(') {
            ++depth;
        } else if (inner[i] == ')') {
            if (depth == 0) return std::nullopt;
            --depth;
        } else if (inner[i] == ',' && depth == 0) {
            pieces.push_back(utf8::trim(inner.substr(start, i - start)));
            start = i + 1;
        }
    }
    pieces.push_back(utf8::trim(inner.substr(start)));
    if (pieces.size() != 3) return std::nullopt;

    const std::string_view clause = pieces[0];
    if (clause.size() <= 2 || !clause.starts_with("in ")) return std::nullopt;
    const std::vector<std::string_view> words = unicode_words(clause.substr(3));
    HueMethod method = HueMethod::Shorter;
    if (words.size() == 3) {
        if (words[2] != "hue") return std::nullopt;
        if (words[1] == "shorter") {
            method = HueMethod::Shorter;
        } else if (words[1] == "longer") {
            method = HueMethod::Longer;
        } else if (words[1] == "increasing") {
            method = HueMethod::Increasing;
        } else if (words[1] == "decreasing") {
            method = HueMethod::Decreasing;
        } else {
            return std::nullopt;
        }
    } else if (words.size() != 1) {
        return std::nullopt;
    }
    const std::string_view space = words[0];

    auto first = mix_argument(pieces[1], resolver);
    if (!first) return std::nullopt;
    auto second = mix_argument(pieces[2], resolver);
    if (!second) return std::nullopt;

    const double w1_raw = first->percentage ? *first->percentage : second->percentage ? 100.0 - *second->percentage : 50.0;
    const double w2_raw = second->percentage ? *second->percentage : first->percentage ? 100.0 - *first->percentage : 50.0;
    const double sum = w1_raw + w2_raw;
    if (sum <= 0.0) return std::nullopt;
    const double w1 = w1_raw / sum;
    const double w2 = w2_raw / sum;
    const double alpha_multiplier = std::min(sum / 100.0, 1.0);

    if (space != "srgb" && space != "srgb-linear" && space != "hsl" && space != "oklab" && space != "oklch") {
        return std::nullopt;
    }
    const Vec3 c1 = to_space(space, first->color);
    const Vec3 c2 = to_space(space, second->color);
    const double a1 = (first->color >> 24) / 255.0;
    const double a2 = (second->color >> 24) / 255.0;
    const double alpha = w1 * a1 + w2 * a2;
    const int hue_index = space == "hsl" ? 0 : space == "oklch" ? 2 : -1;
    Vec3 mixed{};
    for (int i = 0; i < 3; ++i) {
        if (i == hue_index) continue;
        const auto k = static_cast<std::size_t>(i);
        mixed[k] = alpha <= 0.0 ? 0.0 : (w1 * a1 * c1[k] + w2 * a2 * c2[k]) / alpha;
    }
    if (hue_index >= 0) {
        const auto h = static_cast<std::size_t>(hue_index);
        // Saturation in hsl, chroma in oklch: below this the hue means nothing.
        const bool missing1 = c1[1] < 0.0001;
        const bool missing2 = c2[1] < 0.0001;
        double theta1 = c1[h];
        double theta2 = c2[h];
        if (missing1 && missing2) {
            theta1 = theta2 = c2[h];
        } else if (missing1) {
            theta1 = c2[h];
        } else if (missing2) {
            theta2 = c1[h];
        }
        const double d = theta2 - theta1;
        switch (method) {
            case HueMethod::Shorter:
                if (d > 180.0) {
                    theta1 += 360.0;
                } else if (d < -180.0) {
                    theta2 += 360.0;
                }
                break;
            case HueMethod::Longer:
                if (0.0 <= d && d < 180.0) {
                    theta1 += 360.0;
                } else if (-180.0 < d && d <= 0.0) {
                    theta2 += 360.0;
                }
                break;
            case HueMethod::Increasing:
                if (d < 0.0) theta2 += 360.0;
                break;
            case HueMethod::Decreasing:
                if (d > 0.0) theta1 += 360.0;
                break;
        }
        mixed[h] = hue_in_range(w1 * theta1 + w2 * theta2);
    }

    Srgb out;
    bool mapped = false;
    if (space == "srgb") {
        out = {mixed[0], mixed[1], mixed[2]};
    } else if (space == "srgb-linear") {
        const Vec3 rgb = gamma_encode(mixed);
        out = {rgb[0], rgb[1], rgb[2]};
    } else if (space == "hsl") {
        const Vec3 rgb = hsl_to_srgb(mixed[0], mixed[1], mixed[2]);
        out = {rgb[0], rgb[1], rgb[2]};
    } else {
        const Vec3 lab = space == "oklab" ? mixed : polar_to_rectangular(mixed[0], mixed[1], mixed[2]);
        const GamutMapped result = gamut_map(lab[0], lab[1], lab[2]);
        out = result.rgb;
        mapped = result.mapped;
    }
    return ParsedColor{pack(out, alpha * alpha_multiplier, 1e-9), mapped};
}

}  // namespace vorlin_variables::css_color
