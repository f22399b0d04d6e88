# The statistics beside the weights, as R computes them, for the test of
# statistics/ (tests/statistics/statistics_test.cpp): for PlantGrowth (equal
# counts) and chickwts (unequal counts), summary(aov(...)), TukeyHSD(...)
# and car::leveneTest(..., center = median), the Brown-Forsythe test, and
# each group's n, mean, sd, se, min and max. Run from this folder with R and
# Debian's r-cran-car: Rscript export_statistics.R > statistics_reference.csv
library(car)
row <- function(...) cat(paste(c(...), collapse = ","), "\n", sep = "")
f17 <- function(x) formatC(x, digits = 17, format = "g")
cat("data,what,a,b,value\n")
one <- function(name, file, group, value) {
  d <- read.csv(file)
  d[[group]] <- factor(d[[group]], levels = unique(d[[group]]))
  fit <- aov(as.formula(paste(value, "~", group)), d)
  s <- summary(fit)[[1]]
  row(name, "df_between", "", "", s$Df[1]); row(name, "df_within", "", "", s$Df[2])
  row(name, "ss_between", "", "", f17(s$`Sum Sq`[1])); row(name, "ss_within", "", "", f17(s$`Sum Sq`[2]))
  row(name, "f", "", "", f17(s$`F value`[1])); row(name, "p", "", "", f17(s$`Pr(>F)`[1]))
  lt <- leveneTest(as.formula(paste(value, "~", group)), d, center = median)
  row(name, "bf_f", "", "", f17(lt$`F value`[1])); row(name, "bf_p", "", "", f17(lt$`Pr(>F)`[1]))
  t <- TukeyHSD(fit)[[1]]
  for (i in seq_len(nrow(t))) {
    ab <- strsplit(rownames(t)[i], "-")[[1]]
    for (w in c("diff", "lwr", "upr", "p adj")) row(name, gsub(" ", "_", w), ab[1], ab[2], f17(t[i, w]))
  }
  for (g in levels(d[[group]])) {
    x <- d[[value]][d[[group]] == g]
    row(name, "n", g, "", length(x)); row(name, "mean", g, "", f17(mean(x)))
    row(name, "sd", g, "", f17(sd(x))); row(name, "se", g, "", f17(sd(x) / sqrt(length(x))))
    row(name, "min", g, "", f17(min(x))); row(name, "max", g, "", f17(max(x)))
  }
}
one("PlantGrowth", "PlantGrowth.csv", "group", "weight")
one("chickwts", "chickwts.csv", "feed", "weight")
