// Parses every .json file of a folder with an independent DTCG parser (@terrazzo/parser, installed
// by `npm ci --prefix tools/tokens`) and exits non-zero when any file fails, naming it and why.
// Run by tokens_terrazzo_test on the token files that export writes.
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { defineConfig, parse, Logger } from "@terrazzo/parser";

const folder = process.argv[2];
if (!folder) {
    console.error("usage: node check_exports.mjs FOLDER");
    process.exit(2);
}
const files = (await readdir(folder)).filter((name) => name.endsWith(".json")).sort();
if (files.length === 0) {
    console.error(`no .json files in ${folder}`);
    process.exit(2);
}
let failed = 0;
for (const name of files) {
    const file = path.resolve(folder, name);
    const config = defineConfig(
        {
            lint: {
                rules: {
                    // Our names are the user's, in any case style.
                    "core/consistent-naming": "off",
                    // An automatic line height has no value in the format: export writes it as its
                    // extension data and leaves "lineHeight" out, which this rule reports.
                    "core/valid-typography": "warn",
                },
            },
        },
        { cwd: pathToFileURL(folder + "/") },
    );
    try {
        const src = await readFile(file, "utf8");
        const { tokens } = await parse([{ filename: pathToFileURL(file), src }], {
            config,
            logger: new Logger({ level: "error" }),
        });
        console.log(`${name}: ${Object.keys(tokens).length} tokens`);
    } catch (error) {
        failed += 1;
        console.error(`${name}: ${error?.message ?? error}`);
    }
}
console.log(`tokens check: ${files.length - failed} of ${files.length} files read`);
process.exit(failed === 0 ? 0 : 1);
