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

  const exclude = cli.exclude || discovery.exclude || DEFAULT_EXCLUDES;
  const extendExclude = [...(discovery['extend-exclude'] || []), ...cli.extendExclude];
  const isExcluded = makeMatcher([...exclude, ...extendExclude], root);
  return { settings: top, perFile, isExcluded, respectGitignore: discovery['respect-gitignore'] !== false };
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

// The engine reports codes only (rule names only in preview mode). To build
// the documentation URL, re-check a file where the code occurred with only
// that rule selected and preview on, which makes the engine print its name.
function ruleNames(settings, occurrences) {
  const names = new Map();
  for (const [code, sources] of occurrences) {
    const lint = { ...settings.lint, preview: true, select: [code], ignore: [] };
    delete lint['extend-select'];
    delete lint['extend-ignore'];
    let probe;
    try {
      probe = new Workspace({ ...settings, preview: true, lint }, PositionEncoding.Utf32);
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

const loc = (l) => ({ column: l.column, row: l.row });

// One engine diagnostic in the shape of ruff's JSON output.
function toJson(d, filename) {
  const code = d.code || 'invalid-syntax';
  return {
    cell: null,
    code,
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
    // Syntax errors cannot be suppressed, so ruff gives them no noqa row.
    noqa_row: code === 'invalid-syntax' ? null : d.start_location.row,
    url: null,
  };
}

const UTF8 = new TextDecoder('utf-8', { fatal: true });

function check(root, cli) {
  const { settings, perFile, isExcluded, respectGitignore } = resolveSettings(readProjectConfig(root), cli, root);
  const workspaceFor = workspaceCache(settings, perFile);
  workspaceFor(path.join(root, '__validate__.py')); // reports bad settings even with no files
  const diagnostics = [];
  const occurrences = new Map(); // code -> sources it occurred in
  for (const file of discoverPythonFiles(root, isExcluded, { respectGitignore })) {
    let source;
    try {
      source = UTF8.decode(fs.readFileSync(file));
    } catch (err) {
      process.stderr.write(`warning: Failed to read ${file}: ${err.code === 'ERR_ENCODING_INVALID_ENCODED_DATA' ? 'stream did not contain valid UTF-8' : err.message}\n`);
      continue;
    }
    for (const d of workspaceFor(file).check(source)) {
      const json = toJson(d, file);
      diagnostics.push(json);
      if (json.code !== 'invalid-syntax') {
        if (!occurrences.has(json.code)) occurrences.set(json.code, []);
        const sources = occurrences.get(json.code);
        if (sources[sources.length - 1] !== source) sources.push(source);
      }
    }
  }
  const names = ruleNames(settings, occurrences);
  for (const d of diagnostics) {
    if (names.has(d.code)) d.url = `https://docs.astral.sh/ruff/rules/${names.get(d.code)}`;
  }
  // ruff orders diagnostics by file, then by start position.
  diagnostics.sort((a, b) =>
    a.filename < b.filename ? -1 : a.filename > b.filename ? 1
      : a.location.row - b.location.row || a.location.column - b.location.column);
  return diagnostics;
}

function formatConcise(diagnostics, root) {
  const lines = diagnostics.map((d) =>
    `${path.relative(root, d.filename)}:${d.location.row}:${d.location.column}: ${d.code}${d.fix ? ' [*]' : ''} ${d.message}`);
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
