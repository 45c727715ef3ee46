'use strict';
// `ruff check` on top of ruff's WebAssembly build: the command line, the
// configuration from pyproject.toml, and ruff's JSON output format.

const fs = require('node:fs');
const path = require('node:path');
const TOML = require('smol-toml');
const { Workspace, PositionEncoding } = require('@astral-sh/ruff-wasm-nodejs');
const { DEFAULT_EXCLUDES, makeMatcher, discoverPythonFiles } = require('./files');

const VERSION = Workspace.version();
const USAGE = `Usage: ruff check [--select RULES] [--ignore RULES] [--exclude PATTERNS]
                  [--extend-exclude PATTERNS] [--output-format json|concise] [--no-cache] [.]
       ruff --version

ruff's rule engine (WebAssembly build ${VERSION}) checking the Python files below
the working directory. RULES and PATTERNS are comma-separated; options repeat.
`;

// A mistake in the command line (shown with the usage text) or in the
// settings; both end with exit status 2, as in ruff.
class UsageError extends Error {
  constructor(message, { showUsage = true } = {}) {
    super(message);
    this.showUsage = showUsage;
  }
}

// Options that take a comma-separated list and may be repeated.
const LIST_OPTIONS = new Set(['--select', '--ignore', '--exclude', '--extend-exclude']);

function parseCheckArgs(args) {
  const opts = { select: null, ignore: [], exclude: null, extendExclude: [], outputFormat: 'concise' };
  for (let i = 0; i < args.length; i++) {
    let arg = args[i];
    let value = null;
    const eq = arg.indexOf('=');
    if (arg.startsWith('--') && eq !== -1) {
      value = arg.slice(eq + 1);
      arg = arg.slice(0, eq);
    }
    const takeValue = () => {
      if (value !== null) return value;
      if (i + 1 >= args.length) throw new UsageError(`a value is required for '${arg}'`);
      return args[++i];
    };
    if (LIST_OPTIONS.has(arg)) {
      const items = takeValue().split(',').map((s) => s.trim()).filter(Boolean);
      if (arg === '--select') opts.select = (opts.select || []).concat(items);
      else if (arg === '--ignore') opts.ignore.push(...items);
      else if (arg === '--exclude') opts.exclude = (opts.exclude || []).concat(items);
      else opts.extendExclude.push(...items);
    } else if (arg === '--output-format') {
      const format = takeValue();
      if (format !== 'json' && format !== 'concise') {
        throw new UsageError(`unsupported output format '${format}' (this engine writes json or concise)`);
      }
      opts.outputFormat = format;
    } else if (arg === '--no-cache' && value === null) {
      // There is no cache to bypass.
    } else if (arg === '--fix' || arg === '--unsafe-fixes' || arg === '--diff') {
      throw new UsageError(`'${arg}' is not supported: this engine reports fixes but never applies them`);
    } else if (arg === '.' || arg === './') {
      // The working directory is what gets checked anyway.
    } else if (arg.startsWith('-')) {
      throw new UsageError(`unexpected argument '${arg}'`);
    } else {
      throw new UsageError(`unexpected path '${arg}': this engine checks the working directory only`);
    }
  }
  return opts;
}

// The [tool.ruff] table of ./pyproject.toml, or null when there is none.
function readProjectConfig(root) {
  const file = path.join(root, 'pyproject.toml');
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (err) {
    if (err.code === 'ENOENT') return null;
    throw err;
  }
  let doc;
  try {
    doc = TOML.parse(text);
  } catch (err) {
    throw new UsageError(`Failed to parse ${file}: ${err.message}`, { showUsage: false });
  }
  const ruff = doc.tool && doc.tool.ruff;
  return ruff && typeof ruff === 'object' ? ruff : null;
}

// Settings that select rules. ruff still reads them at [tool.ruff] level
// (deprecated there); the [tool.ruff.lint] value wins when both are set.
const SELECTION_KEYS = ['select', 'ignore', 'extend-select', 'extend-ignore'];
const PER_FILE_KEYS = ['per-file-ignores', 'extend-per-file-ignores'];
// Settings about which files to look at: applied here, not by the engine.
const DISCOVERY_KEYS = ['exclude', 'extend-exclude', 'include', 'extend-include', 'force-exclude', 'respect-gitignore', 'cache-dir', 'extend'];

// Splits the configuration into engine settings (everything the Workspace
// understands, minus per-file ignores), per-file ignores and file-discovery
// settings, then lets the command line override selection as ruff does.
function resolveSettings(config, cli, root) {
  const top = { ...(config || {}) };
  const lint = { ...(top.lint || {}) };
  for (const key of [...SELECTION_KEYS, ...PER_FILE_KEYS]) {
    if (lint[key] === undefined && top[key] !== undefined) lint[key] = top[key];
    delete top[key];
  }
  const discovery = {};
  for (const key of DISCOVERY_KEYS) {
    discovery[key] = top[key];
    delete top[key];
  }
  if (discovery.extend !== undefined) {
    process.stderr.write(`warning: \`extend = ${JSON.stringify(discovery.extend)}\` is not followed by this engine\n`);
  }

  const perFile = [];
  for (const key of PER_FILE_KEYS) {
    for (const [pattern, codes] of Object.entries(lint[key] || {})) {
      const negated = pattern.startsWith('!');
      perFile.push({ matches: makeMatcher([negated ? pattern.slice(1) : pattern], root), negated, codes });
    }
    delete lint[key];
  }

  if (cli.select) {
    // A --select on the command line replaces the configuration's whole rule
    // selection; its --ignore applies within that new selection.
    for (const key of SELECTION_KEYS) delete lint[key];
    lint.select = cli.select;
    lint.ignore = cli.ignore;
  } else if (cli.ignore.length > 0) {
    // Without --select, --ignore removes every rule it names from whatever the
    // configuration selected, however specific the configuration's selector.
    perFile.push({ matches: () => true, negated: false, codes: cli.ignore });
  }
  top.lint = lint;
  // Preview mode as ruff resolves it: `lint.preview` when set, else `preview`.
  const preview = (lint.preview ?? top.preview) === true;
  // In preview mode the engine prints rule names where ruff's JSON output has
  // codes; this setting makes it print the codes.
  top['output-prefer-rule-codes'] = true;

  const exclude = cli.exclude || discovery.exclude || DEFAULT_EXCLUDES;
  const extendExclude = [...(discovery['extend-exclude'] || []), ...cli.extendExclude];
  const isExcluded = makeMatcher([...exclude, ...extendExclude], root);
  return { settings: top, perFile, isExcluded, respectGitignore: discovery['respect-gitignore'] !== false, preview };
}

function newWorkspace(settings) {
  try {
    return new Workspace(settings, PositionEncoding.Utf32);
  } catch (err) {
    throw new UsageError(String(err && err.message ? err.message : err).replace(/^(Error: )+/, ''), { showUsage: false });
  }
}

// One Workspace per distinct set of per-file ignores. The engine never sees a
// path, so the ignores that match a file are handed to it under the pattern `*`.
function workspaceCache(settings, perFile) {
  const cache = new Map();
  return (file) => {
    const codes = new Set();
    for (const entry of perFile) {
      if (entry.matches(file) !== entry.negated) entry.codes.forEach((c) => codes.add(c));
    }
    const key = [...codes].sort().join(',');
    if (!cache.has(key)) {
      const lint = { ...settings.lint };
      if (codes.size > 0) lint['per-file-ignores'] = { '*': [...codes].sort() };
      cache.set(key, newWorkspace({ ...settings, lint }));
    }
    return cache.get(key);
  };
}

// The engine names a rule only in preview mode, and only when it is not asked
// to prefer codes. For the `name` and documentation URL of a code, re-check a
// file where it occurred with only that rule selected, in that mode.
function ruleNames(settings, occurrences) {
  const names = new Map();
  for (const [code, sources] of occurrences) {
    const lint = { ...settings.lint, preview: true, select: [code], ignore: [] };
    delete lint['extend-select'];
    delete lint['extend-ignore'];
    let probe;
    try {
      probe = new Workspace({ ...settings, preview: true, 'output-prefer-rule-codes': false, lint }, PositionEncoding.Utf32);
    } catch {
      continue; // e.g. a deprecated rule, which preview mode refuses
    }
    // The smallest files are the quickest to re-check.
    for (const source of [...sources].sort((a, b) => a.length - b.length).slice(0, 3)) {
      const hit = probe.check(source).find((d) => d.code && /^[a-z][a-z0-9-]*$/.test(d.code) && d.code !== 'invalid-syntax');
      if (hit) {
        names.set(code, hit.code);
        break;
      }
    }
    probe.free();
  }
  return names;
}

// Whether `code` is in the rule selection of `settings` (with `lintOverrides`
// laid over its lint table), as the engine itself resolves it: an unused
// `# noqa: CODE` makes RUF100 call CODE "unused" when it is enabled and
// "non-enabled" when not. Per-file ignores are not part of the selection.
function ruleEnabled(settings, lintOverrides, code) {
  const notRuf100 = (list) => (list || []).filter((s) => s !== 'RUF100' && s !== 'unused-noqa');
  const lint = { ...settings.lint, ...lintOverrides };
  lint.ignore = notRuf100(lint.ignore);
  lint['extend-ignore'] = notRuf100(lint['extend-ignore']);
  lint['extend-select'] = [...(lint['extend-select'] || []), 'RUF100'];
  delete lint.external; // codes listed there count as used
  const probe = newWorkspace({ ...settings, 'output-prefer-rule-codes': true, lint });
  try {
    const report = probe.check(`x = 1  # noqa: ${code}\n`).find((d) => d.code === 'RUF100');
    if (!report) throw new Error(`RUF100 did not report \`# noqa: ${code}\``);
    return !new RegExp(`non-enabled: [^)]*\`${code}\``).test(report.message);
  } finally {
    probe.free();
  }
}

// ruff reports a file it cannot read as E902 when that rule is selected, and
// per-file ignores do not apply to it. A command-line --ignore without
// --select removes rules from the selection however it was made.
function ioErrorSelected(settings, cli) {
  if (!ruleEnabled(settings, {}, 'E902')) return false;
  if (cli.select || cli.ignore.length === 0) return true;
  return !ruleEnabled(settings, { select: cli.ignore, ignore: [], 'extend-select': [], 'extend-ignore': [] }, 'E902');
}

const RULES_URL = 'https://docs.astral.sh/ruff/rules/';
const START = { column: 1, row: 1 };

// ruff's record for a file it could not read: the I/O error at 1:1.
function ioErrorJson(filename, message) {
  return {
    cell: null,
    code: 'E902',
    end_location: { ...START },
    filename,
    fix: null,
    location: { ...START },
    message,
    name: 'io-error',
    noqa_row: null,
    severity: 'error',
    url: `${RULES_URL}io-error`,
  };
}

const loc = (l) => ({ column: l.column, row: l.row });
const RULE_CODE = /^[A-Z]+[0-9]+$/;

// One engine diagnostic in the shape of ruff's JSON output. The engine gives
// rules their codes (see `output-prefer-rule-codes`) and syntax errors the
// code `invalid-syntax`; ruff writes no code for those in preview mode. The
// rule's name is filled in later, from ruleNames.
function toJson(d, filename, preview) {
  const isRule = typeof d.code === 'string' && RULE_CODE.test(d.code);
  if (!isRule && d.code !== 'invalid-syntax' && d.code !== null && d.code !== undefined) {
    throw new Error(`the engine reported ${JSON.stringify(d.code)}, neither a rule code nor a syntax error`);
  }
  return {
    cell: null,
    code: isRule ? d.code : preview ? null : 'invalid-syntax',
    end_location: loc(d.end_location),
    filename,
    fix: d.fix
      ? {
          // The WebAssembly build does not say whether a fix is safe.
          applicability: null,
          edits: d.fix.edits.map((e) => ({
            content: e.content ?? '',
            end_location: loc(e.end_location),
            location: loc(e.location),
          })),
          message: d.fix.message ?? null,
        }
      : null,
    location: loc(d.start_location),
    message: d.message,
    name: isRule ? null : 'invalid-syntax',
    // Syntax errors cannot be suppressed, so ruff gives them no noqa row.
    noqa_row: isRule ? d.start_location.row : null,
    severity: 'error',
    url: null,
  };
}

const UTF8 = new TextDecoder('utf-8', { fatal: true });

// The message ruff gives a read error; for bytes that are not UTF-8, Rust's own wording.
function readErrorMessage(err) {
  return err.code === 'ERR_ENCODING_INVALID_ENCODED_DATA' ? 'stream did not contain valid UTF-8' : err.message;
}

function check(root, cli) {
  const { settings, perFile, isExcluded, respectGitignore, preview } = resolveSettings(readProjectConfig(root), cli, root);
  const workspaceFor = workspaceCache(settings, perFile);
  workspaceFor(path.join(root, '__validate__.py')); // reports bad settings even with no files
  const diagnostics = [];
  const occurrences = new Map(); // code -> sources it occurred in
  let reportReadErrors; // whether E902 is selected, asked when a file cannot be read
  for (const file of discoverPythonFiles(root, isExcluded, { respectGitignore })) {
    let source;
    try {
      source = UTF8.decode(fs.readFileSync(file));
    } catch (err) {
      reportReadErrors ??= ioErrorSelected(settings, cli);
      if (reportReadErrors) diagnostics.push(ioErrorJson(file, readErrorMessage(err)));
      else process.stderr.write(`warning: Failed to lint ${path.relative(root, file)}: ${readErrorMessage(err)}\n`);
      continue;
    }
    for (const d of workspaceFor(file).check(source)) {
      const json = toJson(d, file, preview);
      diagnostics.push(json);
      if (json.name === null) {
        if (!occurrences.has(json.code)) occurrences.set(json.code, []);
        const sources = occurrences.get(json.code);
        if (sources[sources.length - 1] !== source) sources.push(source);
      }
    }
  }
  const names = ruleNames(settings, occurrences);
  for (const d of diagnostics) {
    if (d.name === null && names.has(d.code)) {
      d.name = names.get(d.code);
      d.url = `${RULES_URL}${d.name}`;
    }
  }
  // ruff orders diagnostics by file, then by start position.
  diagnostics.sort((a, b) =>
    a.filename < b.filename ? -1 : a.filename > b.filename ? 1
      : a.location.row - b.location.row || a.location.column - b.location.column);
  return diagnostics;
}

function formatConcise(diagnostics, root) {
  const lines = diagnostics.map((d) =>
    `${path.relative(root, d.filename)}:${d.location.row}:${d.location.column}: ${d.code ?? d.name}${d.fix ? ' [*]' : ''} ${d.message}`);
  const n = diagnostics.length;
  lines.push(n === 0 ? 'All checks passed!' : `Found ${n} error${n === 1 ? '' : 's'}.`);
  return lines.join('\n') + '\n';
}

function main(argv) {
  try {
    if (argv[0] === '--version' || argv[0] === '-V' || argv[0] === 'version') {
      process.stdout.write(`ruff ${VERSION} (WebAssembly rule engine)\n`);
      return 0;
    }
    if (argv.length === 0 || argv[0] === '--help' || argv[0] === '-h' || argv[0] === 'help' || (argv[0] === 'check' && argv.includes('--help'))) {
      (argv.length === 0 ? process.stderr : process.stdout).write(USAGE);
      return argv.length === 0 ? 2 : 0;
    }
    if (argv[0] !== 'check') throw new UsageError(`unrecognized subcommand '${argv[0]}'`);
    const cli = parseCheckArgs(argv.slice(1));
    const root = process.cwd();
    const diagnostics = check(root, cli);
    process.stdout.write(cli.outputFormat === 'json' ? JSON.stringify(diagnostics, null, 2) + '\n' : formatConcise(diagnostics, root));
    return diagnostics.length === 0 ? 0 : 1;
  } catch (err) {
    if (err instanceof UsageError) {
      process.stderr.write(`error: ${err.message}\n${err.showUsage ? `\n${USAGE}` : ''}`);
      return 2;
    }
    process.stderr.write(`ruff failed: ${err && err.stack ? err.stack : err}\n`);
    return 2;
  }
}

module.exports = { main, parseCheckArgs, resolveSettings, toJson };
