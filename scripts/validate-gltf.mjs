// Checks glTF files with the Khronos validator (installed by scripts/install-gltf-validator.sh).
// Prints one line per file, "<errors> <warnings> <file>" and the first messages of a failing
// file; exits 1 when any file has an error.
//   node scripts/validate-gltf.mjs FILE...
import { createRequire } from 'module';
import { readFile } from 'fs/promises';
import path from 'path';
import { fileURLToPath } from 'url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', '.cache', 'gltf-validator', 'package.json'));
const validator = require('gltf-validator');

let failed = false;
for (const file of process.argv.slice(2)) {
  const bytes = new Uint8Array(await readFile(file));
  const report = await validator.validateBytes(bytes, { uri: path.basename(file), maxIssues: 50 });
  const { numErrors, numWarnings, messages } = report.issues;
  console.log(`${numErrors} ${numWarnings} ${file}`);
  if (numErrors > 0) {
    failed = true;
    for (const m of messages.filter((m) => m.severity === 0).slice(0, 8))
      console.log(`  ${m.code} ${m.pointer ?? ''} ${m.message}`);
  }
}
process.exit(failed ? 1 : 0);
