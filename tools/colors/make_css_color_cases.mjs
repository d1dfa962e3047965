// Writes the CSS colour cases that src/vorlin_variables/css_color_test.cpp compares with: about 2,000
// colour texts and the 8-bit colour an independent library (colorjs.io, npm) makes of each, so that
// the test needs no JavaScript. Run once, and again only to change the cases:
//
//   npm install --prefix /tmp/colors colorjs.io@0.7.1
//   node tools/colors/make_css_color_cases.mjs /tmp/colors/node_modules \
//       > src/vorlin_variables/testdata/css_color_cases.tsv
//
// Each line: the text, a tab, the expected colour as eight hex digits (red, green, blue, alpha), a
// tab, and 1 when the colour lay outside sRGB and was mapped (the CSS Color 4 method), else 0.
// Inputs come from a fixed-seed generator, so the file is the same on every run.
import { createRequire } from "node:module";
import path from "node:path";

const modules = process.argv[2];
if (!modules) {
    console.error("usage: node make_css_color_cases.mjs NODE_MODULES_DIR");
    process.exit(2);
}
const require = createRequire(path.join(path.resolve(modules), "x.js"));
const loaded = require("colorjs.io");
const Color = loaded.default ?? loaded;

// A small fixed-seed generator (mulberry32): the same cases on every run.
let seed = 20240611;
function random() {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = seed;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const between = (lo, hi, digits) => Number((lo + (hi - lo) * random()).toFixed(digits));
const pick = (items) => items[Math.floor(random() * items.length)];

function byte(x) {
    if (Number.isNaN(x)) x = 0;
    return Math.min(Math.round(Math.min(Math.max(x, 0), 1) * 255), 255);
}
const hex2 = (n) => n.toString(16).padStart(2, "0");

// The colour in sRGB, mapped with the CSS Color 4 method when it lies outside (with the same
// tolerance of half a step that the reader uses), quantised to bytes.
function expected(color, alphaBias = 0) {
    const srgb = color.to("srgb");
    const inside = srgb.coords.every((c) => c >= -0.5 / 255 && c <= 1 + 0.5 / 255);
    const mapped = inside ? srgb : srgb.toGamut({ space: "srgb", method: "css" });
    const [r, g, b] = mapped.coords.map((c) => byte(c + alphaBias / 255));
    const a = byte(color.alpha + alphaBias / 255);
    return `${hex2(r)}${hex2(g)}${hex2(b)}${hex2(a)}\t${inside ? 0 : 1}`;
}

const lines = [];
function add(text, color, alphaBias) {
    lines.push(`${text}\t${expected(color, alphaBias)}`);
}

const alphaText = () => pick(["", "", "", ` / ${between(0, 1, 2)}`, ` / ${between(0, 100, 1)}%`]);

for (let i = 0; i < 1700; i++) {
    const kind = i % 9;
    let text;
    switch (kind) {
        case 0:
            text = `hsl(${between(-360, 720, 2)} ${between(0, 100, 1)}% ${between(0, 100, 1)}%${alphaText()})`;
            break;
        case 1:
            text = `hwb(${between(0, 360, 2)} ${between(0, 70, 1)}% ${between(0, 70, 1)}%${alphaText()})`;
            break;
        case 2:
            text = `lab(${between(0, 100, 2)} ${between(-125, 125, 2)} ${between(-125, 125, 2)}${alphaText()})`;
            break;
        case 3:
            text = `lch(${between(0, 100, 2)} ${between(0, 150, 2)} ${between(0, 360, 2)}${alphaText()})`;
            break;
        case 4:
            text = `oklab(${between(0, 1, 4)} ${between(-0.4, 0.4, 4)} ${between(-0.4, 0.4, 4)}${alphaText()})`;
            break;
        case 5:
            text = `oklch(${between(0, 1, 4)} ${between(0, 0.4, 4)} ${between(0, 360, 2)}${alphaText()})`;
            break;
        case 6:
            text = `color(srgb ${between(0, 1, 4)} ${between(0, 1, 4)} ${between(0, 1, 4)}${alphaText()})`;
            break;
        case 7:
            text = `color(srgb-linear ${between(0, 1, 4)} ${between(0, 1, 4)} ${between(0, 1, 4)}${alphaText()})`;
            break;
        default:
            text = `color(display-p3 ${between(0, 1, 4)} ${between(0, 1, 4)} ${between(0, 1, 4)}${alphaText()})`;
    }
    add(text, new Color(text));
}

// color-mix of two colours with at most one percentage, so the weights sum to 100: the
// interpolation is premultiplied and the hue methods are those of CSS Color 5.
const hexColor = () => "#" + [0, 0, 0].map(() => hex2(Math.floor(random() * 256))).join("") +
    pick(["", "", "", hex2(Math.floor(random() * 256))]);
const spaces = ["srgb", "srgb-linear", "hsl", "oklab", "oklch"];
const methods = ["shorter", "longer", "increasing", "decreasing"];
for (let i = 0; i < 300; i++) {
    const space = spaces[i % spaces.length];
    const polar = space === "hsl" || space === "oklch";
    const method = polar && random() < 0.6 ? pick(methods) : null;
    const first = hexColor();
    const second = hexColor();
    const percentage = random() < 0.5 ? null : Math.round(between(0, 100, 0));
    const clause = method ? `in ${space} ${method} hue` : `in ${space}`;
    const text = `color-mix(${clause}, ${first}, ${second}${percentage === null ? "" : ` ${percentage}%`})`;
    const amount = percentage === null ? 0.5 : percentage / 100;
    const mixed = Color.mix(first, second, amount, { space, hue: method ?? "shorter", premultiplied: true });
    // color-mix adds 1e-9 after scaling to 255.
    add(text, mixed, 1e-9);
}

process.stdout.write(lines.join("\n") + "\n");
